/*
 * Checks the two hit tests of Rect, containsPoint and intersectsRect, against tables of named
 * cases. The loops use EXPECT and print the row's name, so one failing row does not hide the rows
 * after it.
 */
#include "engine/Geometry.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Hit tests: edges count, a box with no area holds nothing (an empty
// stand-in sprite for a missing picture must never be hit, not even on its
// own position).
TEST(RectHitTest, ContainsPointTable) {
    // The far corner is origin plus size: Rect(10, 20, 30, 40) spans x 10 to 40 and y 20 to 60, so
    // {40, 60} is inside and y = 60.01 is not.
    const struct {
        const char* name;
        Rect box;
        Vec2 point;
        bool inside;
    } cases[] = {
        {"centre", Rect(10, 20, 30, 40), {25, 40}, true},
        {"lower-left corner", Rect(10, 20, 30, 40), {10, 20}, true},
        {"upper-right corner", Rect(10, 20, 30, 40), {40, 60}, true},
        {"just left", Rect(10, 20, 30, 40), {9.99f, 40}, false},
        {"just above", Rect(10, 20, 30, 40), {25, 60.01f}, false},
        {"zero box on its own origin", Rect(398, 177, 0, 0), {398, 177}, false},
        {"zero width, point on its line", Rect(5, 0, 0, 10), {5, 5}, false},
        {"zero height, point on its line", Rect(0, 5, 10, 0), {5, 5}, false},
        {"negative size", Rect(10, 10, -5, -5), {8, 8}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.box.containsPoint(c.point), c.inside) << c.name;
}

TEST(RectHitTest, IntersectsTable) {
    const Rect box(0, 0, 10, 10);
    const struct {
        const char* name;
        Rect other;
        bool meets;
    } cases[] = {
        {"overlap", Rect(5, 5, 10, 10), true},
        {"inside", Rect(2, 2, 1, 1), true},
        {"touching edge", Rect(10, 0, 5, 5), true},
        {"apart", Rect(11, 0, 5, 5), false},
        {"zero box inside", Rect(5, 5, 0, 0), false},
        {"zero-width box across", Rect(5, -5, 0, 20), false},
    };
    // Meeting has to be symmetric, so each pair is asked both ways; a box without area meets
    // nothing, whichever side asks.
    for (const auto& c : cases) {
        EXPECT_EQ(box.intersectsRect(c.other), c.meets) << c.name;
        EXPECT_EQ(c.other.intersectsRect(box), c.meets) << c.name << " (the other way round)";
    }
}

}  // namespace
}  // namespace engine
