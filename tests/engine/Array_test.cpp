/*
 * Checks an array of reference-counted objects: it keeps its entries alive and in order, finds
 * them by identity, and answers bad indexes and refused objects with a log line. Objects from
 * create() belong to the autorelease pool, so the fixture drains the pool around each test and
 * compares the number of live objects. A test that uses new must therefore balance it with a
 * release.
 */
#include "engine/Array.h"

#include <gtest/gtest.h>

#include <vector>

#include "ServiceFixtures.h"
#include "engine/Ref.h"
#include "engine/StringObject.h"

namespace {

using engine::Array;
using engine::StringObject;

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Objects still waiting in the pool would otherwise be freed during the test and upset the
        // count taken next.
        engine::AutoreleasePool::drain();
        m_live = engine::Ref::liveCount();
    }
    void TearDown() override {
        engine::AutoreleasePool::drain();
        EXPECT_EQ(engine::Ref::liveCount(), m_live) << "an object leaked or was freed twice";
    }

    servicetest::LogCapture log;

private:
    std::size_t m_live = 0;
};

TEST_F(ArrayTest, HoldsAutoreleasedObjectsUntilRemoved) {
    auto* array = new Array();
    auto* a = StringObject::create("a");
    auto* b = StringObject::create("b");
    array->addObject(a);
    array->addObject(b);
    engine::AutoreleasePool::drain();  // only the array keeps them now

    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectAtIndex(0), a);
    EXPECT_EQ(array->lastObject(), b);

    const std::size_t live = engine::Ref::liveCount();
    // The array holds the last reference to a, so removing it frees the object and the pointer
    // must not be used again.
    array->removeObject(a);
    EXPECT_EQ(engine::Ref::liveCount(), live - 1);  // a is gone
    EXPECT_EQ(array->objectAtIndex(0), b);

    array->release();  // b goes with the array
}

TEST_F(ArrayTest, KeepsOrderAndRemovesOnlyTheFirstOccurrence) {
    Array* array = Array::create();
    auto* a = StringObject::create("a");
    auto* b = StringObject::create("b");
    for (auto* o : {a, b, a}) array->addObject(o);

    std::vector<engine::Ref*> seen(array->begin(), array->end());
    EXPECT_EQ(seen, (std::vector<engine::Ref*>{a, b, a}));

    array->removeObject(a);
    seen.assign(array->begin(), array->end());
    EXPECT_EQ(seen, (std::vector<engine::Ref*>{b, a}));
    EXPECT_TRUE(array->containsObject(a));
    EXPECT_EQ(array->indexOfObject(a), 1u);

    array->removeObject(StringObject::create("a"));  // equal text, other object: nothing
    EXPECT_EQ(array->count(), 2u);

    // The pool has not been drained in this test, so a stays alive and can still be looked up
    // below.
    array->removeAllObjects();
    EXPECT_TRUE(array->empty());
    EXPECT_EQ(array->lastObject(), nullptr);
    EXPECT_FALSE(array->containsObject(a));
    EXPECT_EQ(array->indexOfObject(a), Array::kNotFound);
}

TEST_F(ArrayTest, IndexAtOrPastTheCountIsAnAssertionInTheLog) {
    Array* array = Array::create();
    array->addObject(StringObject::create("only"));

    EXPECT_NE(array->objectAtIndex(0), nullptr);
    EXPECT_EQ(log.countContaining("Assert failed"), 0u);
    // 1 is the first index past the single entry, and each bad index logs one assertion.
    for (std::size_t index : {std::size_t{1}, std::size_t{1000}}) {
        EXPECT_EQ(array->objectAtIndex(index), nullptr);
    }
    EXPECT_EQ(log.countContaining("Assert failed"), 2u);

    array->removeObjectAtIndex(5);  // logged, nothing removed
    EXPECT_EQ(array->count(), 1u);
}

TEST_F(ArrayTest, NullAndSelfAreNotAdded) {
    Array* array = Array::create();
    array->addObject(nullptr);
    array->addObject(array);  // would keep itself alive for ever
    EXPECT_EQ(array->count(), 0u);
    // Still the one reference from create(), so the refused object was not retained.
    EXPECT_EQ(array->referenceCount(), 1);
    EXPECT_EQ(log.lines.size(), 2u);
}

}  // namespace
