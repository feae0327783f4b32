/*
 * Checks who owns a string object after creation, using the pool and the count of live objects,
 * and how its text is formatted, replaced and compared.
 */
#include "engine/StringObject.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Ref.h"

namespace {

using engine::StringObject;

TEST(StringObjectTest, CreateIsAutoreleasedAndTheConstructorOwned) {
    // Empties the pool first: objects left there by other tests would raise the pending count
    // above 1 and be freed later, upsetting the live baseline.
    engine::AutoreleasePool::drain();
    const std::size_t live = engine::Ref::liveCount();

    StringObject* pooled = StringObject::create("dot.png");
    EXPECT_STREQ(pooled->getCString(), "dot.png");
    EXPECT_EQ(engine::AutoreleasePool::pending(), 1u);
    engine::AutoreleasePool::drain();
    EXPECT_EQ(engine::Ref::liveCount(), live);  // freed by the pool

    auto* owned = new StringObject("owned");
    engine::AutoreleasePool::drain();
    EXPECT_EQ(owned->referenceCount(), 1);  // the pool never saw it
    owned->release();
    EXPECT_EQ(engine::Ref::liveCount(), live);
}

TEST(StringObjectTest, FormatAndReplaceTheText) {
    StringObject* text = StringObject::createWithFormat("Hair_%d_%s.png", 3, "a");
    EXPECT_EQ(text->getString(), "Hair_3_a.png");
    text->setString("changed");
    EXPECT_STREQ(text->getCString(), "changed");
    EXPECT_EQ(text->length(), 7u);
    EXPECT_TRUE(text->isEqual(StringObject::create("changed")));
    EXPECT_FALSE(text->isEqual(nullptr));
    // Frees the pooled strings of this test.
    engine::AutoreleasePool::drain();
}

}  // namespace
