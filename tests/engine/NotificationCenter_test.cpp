#include "engine/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Ref.h"

namespace {

using engine::NotificationCenter;
using engine::Ref;

/// Stands for any object that observes: only its address matters.
struct Watcher : Ref {};

class NotificationCenterTest : public ::testing::Test {
protected:
    /// Registers `who` for `name`, writing `label` into heard when called.
    void listen(Watcher& who, const std::string& name, const std::string& label) {
        center.addObserver(&who, [this, label](Ref*) { heard.push_back(label); }, name);
    }

    NotificationCenter center;
    Watcher a, b, c;
    std::vector<std::string> heard;
};

TEST_F(NotificationCenterTest, PostReachesObserversOfThatNameOldestFirstWithTheObject) {
    Ref* received = nullptr;
    listen(a, "pause", "a");
    center.addObserver(&b, [&](Ref* object) { received = object; heard.push_back("b"); }, "pause");
    listen(c, "resume", "c");
    listen(a, "pause", "a again");  // same (target, name): ignored

    Watcher payload;
    center.postNotification("pause", &payload);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(received, &payload);

    center.postNotification("nobody listens");
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(NotificationCenterTest, ObserversRemovedDuringAPostAreNotCalled) {
    // a removes b (still to come) and itself; c, added during the post, waits
    // for the next one.
    center.addObserver(
        &a,
        [&](Ref*) {
            heard.push_back("a");
            center.removeObserver(&b, "tick");
            center.removeObserver(&a, "tick");
            listen(c, "tick", "c");
        },
        "tick");
    listen(b, "tick", "b");

    center.postNotification("tick");
    EXPECT_EQ(heard, (std::vector<std::string>{"a"}));

    center.postNotification("tick");
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));
}

TEST_F(NotificationCenterTest, AnObserverDestroyedDuringAPostIsSkipped) {
    auto* doomed = new Watcher;
    center.addObserver(&a, [&](Ref*) {
        // The usual way an observer dies: it removes itself from its destructor.
        center.removeAllObservers(doomed);
        doomed->release();
        doomed = nullptr;
    }, "leave");
    center.addObserver(doomed, [&](Ref*) { heard.push_back("dead observer called"); }, "leave");

    center.postNotification("leave");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, RemoveAllObserversTakesOnlyThatTarget) {
    listen(a, "x", "a.x");
    listen(a, "y", "a.y");
    listen(b, "x", "b.x");

    EXPECT_EQ(center.removeAllObservers(&a), 2u);
    EXPECT_FALSE(center.isObserving(&a, "y"));
    EXPECT_TRUE(center.isObserving(&b, "x"));
    center.postNotification("x");
    center.postNotification("y");
    EXPECT_EQ(heard, (std::vector<std::string>{"b.x"}));

    center.removeObserver(&c, "x");  // never registered: nothing
    EXPECT_EQ(center.observerCount(), 1u);
}

}  // namespace
