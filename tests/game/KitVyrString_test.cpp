/*
 * Checks that formatted strings come out whole, long or empty, and that a directly made string
 * lives until its owner releases it.
 */
#include <string>

#include "KitFixture.h"
#include "kit/VyrString.h"

using tavolin::VyrString;

namespace gametest {
namespace {

class VyrStringTest : public KitTest {};

TEST_F(VyrStringTest, FormatsAnyLength) {
    // With 5000 characters, a result cut to a small fixed buffer would fail the comparison below.
    const std::string longText(5000, 'q');
    VyrString* s = VyrString::stringWithFormat("Hair_Design%d_%d.png %s", 3, 11, longText.c_str());
    EXPECT_EQ(std::string(s->fetchstring()), "Hair_Design3_11.png " + longText);
    EXPECT_STREQ(VyrString::stringWithFormat("%s", "")->fetchstring(), "");
}

TEST_F(VyrStringTest, StringIsOwnedByTheCallerAndCanBeReplaced) {
    VyrString* s = VyrString::string("first");
    frames(2);  // not autoreleased: still alive after the pool drains
    EXPECT_EQ(s->referenceCount(), 1);
    s->applystring("second");
    EXPECT_STREQ(s->fetchstring(), "second");
    s->release();
}

}  // namespace
}  // namespace gametest
