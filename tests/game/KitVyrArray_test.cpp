/*
 * Tests the kit's object array: building it from a null-terminated list, reading it by index, and
 * the references it holds. Factory results are used without a release because the autorelease pool
 * owns them. The last test lets a frame pass so that the pool lets go, which makes the array's own
 * reference the one that counts.
 */
#include "KitFixture.h"
#include "kit/VyrArray.h"
#include "kit/VyrString.h"

using tavolin::VyrArray;
using tavolin::VyrString;

namespace gametest {
namespace {

class VyrArrayTest : public KitTest {};

TEST_F(VyrArrayTest, SetObjectsKeepsOrderUpToTheFirstNull) {
    EXPECT_EQ(VyrArray::setObjects(nullptr), nullptr);
    // A null in first place ends the list at once, and the result is null, not an empty array.
    EXPECT_EQ(VyrArray::setObjects(static_cast<engine::Ref*>(nullptr), VyrString::stringWithFormat("b"), nullptr),
              nullptr);

    VyrString* a = VyrString::stringWithFormat("a");
    VyrString* b = VyrString::stringWithFormat("b");
    VyrArray* two = VyrArray::setObjects(a, b, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->fetchObjectCount(), 2u);
    EXPECT_EQ(two->fetchObject(0), a);
    EXPECT_EQ(two->fetchObject(1), b);

    // The list ends at the null after a, so b is not read and the count is 1.
    VyrArray* cut = VyrArray::setObjects(a, static_cast<engine::Ref*>(nullptr), b, nullptr);
    EXPECT_EQ(cut->fetchObjectCount(), 1u);
}

TEST_F(VyrArrayTest, FetchPastTheEndIsLoggedAndGivesNothing) {
    VyrArray* array = VyrArray::setObjects(VyrString::stringWithFormat("only"), nullptr);
    for (unsigned int index : {1u, 2u, 1000000u, 0xFFFFFFFFu}) {
        // Cleared for each index, so that a line logged for an earlier one cannot satisfy the
        // check.
        logs.clear();
        EXPECT_EQ(array->fetchObject(index), nullptr) << index;
        EXPECT_TRUE(logged("Assert failed")) << index;
    }
    VyrArray* empty = VyrArray::create();
    EXPECT_EQ(empty->fetchObject(0), nullptr);
}

TEST_F(VyrArrayTest, SetObjectRetainsWhatItHolds) {
    VyrArray* array = VyrArray::create();
    // Keeps the array itself past the frame below, in which the pool drops its reference too.
    array->retain();
    VyrString* text = VyrString::stringWithFormat("kept");
    array->setObject(text);
    array->setObject(nullptr);  // logged and ignored
    EXPECT_EQ(array->fetchObjectCount(), 1u);
    frames(1);  // the pool drops its reference; the array keeps the string
    EXPECT_STREQ(static_cast<VyrString*>(array->fetchObject(0))->fetchstring(), "kept");
    array->release();
}

}  // namespace
}  // namespace gametest
