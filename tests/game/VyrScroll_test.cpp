// The paged scroll layer: its layout, the drag inside the touch band, the
// snaps and flings on lift, the lock overlays, the switches, and taps on
// its items through the scrolling menu.

#include "kit/VyrScroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "GameFixture.h"
#include "engine/Array.h"
#include "engine/MenuItem.h"
#include "kit/VyrScrollingMenu.h"

using tavolin::SlideDirection1;
using tavolin::SlideHorizontal;
using tavolin::SlideVertical;
using tavolin::VyrScroll;

using engine::TouchPhase;

namespace {

// Builds a scroll layer in a bare scene, feeds it touches and reads back where the menu came to
// rest. The expected positions follow one sum: a row counts each item as its width of 110 plus the
// gap of 20, so half a row is 65 points an item. The first page puts the menu at that half width,
// the last at 768 minus it. A column counts 60 points an item; it starts at 1024 minus its half
// height and ends at the half height.
class VyrScrollTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot();
    }

    /// `n` items of 100 x 100 points, 20 apart, at `anchor`; taps are counted per item.
    VyrScroll* make(int n, SlideDirection1 direction, engine::Vec2 anchor = {0, 300}) {
        engine::Array* items = engine::Array::create();
        // The item callbacks index this vector unchecked, so it needs a slot per item before one
        // can be tapped. Refilling it here also makes the counts belong to the layer made last.
        taps.assign(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            engine::MenuItem* item = engine::MenuItem::create([this, i](engine::Ref*) { ++taps[std::size_t(i)]; });
            item->setContentSize({100, 100});
            items->addObject(item);
        }
        VyrScroll* layer = VyrScroll::create(items, 20, anchor, direction);
        // A refused item list gives null, which goes back to the caller: the test of the item
        // limit expects it.
        if (layer) runInBareScene(layer);
        return layer;
    }

    /// Down at `from`, a move to every point of `path`, up at the last one (or at `liftAt`).
    void drag(engine::Vec2 from, const std::vector<engine::Vec2>& path, const engine::Vec2* liftAt = nullptr) {
        touch(TouchPhase::Began, from.x, from.y);
        engine::Vec2 last = from;
        for (engine::Vec2 p : path) {
            touch(TouchPhase::Moved, p.x, p.y);
            frames(1);
            last = p;
        }
        // The lift point arrives without a move to it, so a lift can fall outside the band while
        // the last drag step stays the one the path made.
        if (liftAt) last = *liftAt;
        // No frame runs after the lift. A test has to advance time itself to see a snap or a
        // fling; without that it reads the menu where the last move left it.
        touch(TouchPhase::Ended, last.x, last.y);
    }

    static float menuX(const VyrScroll* layer) { return layer->fetchMenu()->getPositionX(); }
    static float menuY(const VyrScroll* layer) { return layer->fetchMenu()->getPositionY(); }

    std::vector<int> taps;
};

TEST_F(VyrScrollTest, SixItemsInARowStartOnTheFirstPageAndPageToTheLast) {
    VyrScroll* layer = make(6, SlideHorizontal);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->fetchCount(), 6);
    EXPECT_FLOAT_EQ(layer->fetchItemWidth(), 110.f);
    EXPECT_FLOAT_EQ(layer->fetchItemHeight(), 100.f);
    EXPECT_FLOAT_EQ(layer->fetchHalfWidth(), 390.f);
    EXPECT_EQ(layer->fetchMenu()->getPosition(), engine::Vec2(390, 300));
    // The items are lined up 20 apart around the menu's origin.
    EXPECT_FLOAT_EQ(layer->fetchMenu()->getChildren().front()->getPositionX(), -300.f);

    layer->moveToNextPage();
    advance(0.1);
    frames(1);
    // The last page is at 768 - 390 = 378, which brings the right end of the row to the window's
    // edge.
    EXPECT_EQ(layer->fetchMenu()->getPosition(), engine::Vec2(378, 300));
    layer->moveToPreviousPage();
    advance(0.1);
    frames(1);
    EXPECT_EQ(layer->fetchMenu()->getPosition(), engine::Vec2(390, 300));

    layer->moveToNextPage();
    advance(0.2);
    // The reset has to show after a single frame, while a page move is given at least 0.1 s to
    // finish.
    layer->resetPosition();
    frames(1);
    EXPECT_EQ(layer->fetchMenu()->getPosition(), engine::Vec2(390, 300));
}

// Half the column is 10 * (100 + 20) / 2 = 600. With y growing upwards, a menu at 1024 - 600 = 424
// has the column's top at the top of the screen, and one at 600 has its bottom at y 0, so paging
// forward raises the menu.
TEST_F(VyrScrollTest, ATallColumnStartsAtTheTopAndPagesUp) {
    VyrScroll* layer = make(10, SlideVertical, {384, 0});
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->fetchHalfHeight(), 600.f);
    EXPECT_EQ(layer->fetchMenu()->getPosition(), engine::Vec2(384, 1024 - 600));
    layer->moveToNextPage();
    advance(0.2);
    EXPECT_EQ(layer->fetchMenu()->getPosition(), engine::Vec2(384, 600));
}

// A lock is a child of its item and so travels with the menu; (50, 50) is the middle of a 100 x
// 100 item in the item's own coordinates. Lock indexes count from 0 in the order of the menu's
// children, and the index one past the last gives null.
TEST_F(VyrScrollTest, EveryItemCarriesAHiddenLockAtItsCentre) {
    VyrScroll* layer = make(3, SlideHorizontal);
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 3; ++i) {
        engine::MenuItem* lock = layer->fetchLock(i);
        ASSERT_NE(lock, nullptr) << i;
        EXPECT_FALSE(lock->isVisible()) << i;
        EXPECT_EQ(lock->getParent(), layer->fetchMenu()->getChildren()[std::size_t(i)]) << i;
        EXPECT_EQ(lock->getZOrder(), VyrScroll::kLockZ) << i;
        EXPECT_EQ(lock->getPosition(), engine::Vec2(50, 50)) << i;
    }
    EXPECT_EQ(layer->fetchLock(3), nullptr);
}

// Eight items: the first page has the menu at x 520, the last at 768 - 520 = 248.
TEST_F(VyrScrollTest, TheLastDragStepDecidesBetweenPagingFlingingAndStaying) {
    struct Case {
        const char* name;
        std::vector<engine::Vec2> path;  // finger came down at (400, 300)
        float liftY;
        float endX;
    };
    // Most paths take two moves, so that the last step differs from the whole distance. For 400 to
    // 300 to 220 the menu goes 520 - 100 - 80 = 340, and the step of 80 then pages it to 248. The
    // paths by way of x 100 bring the menu to 220, beyond the last page: a drag is not held to the
    // range, only the lift brings the menu back.
    const Case cases[] = {
        {"a 5-point drag moves nothing more", {{395, 300}}, 300, 515},
        {"an 80-point step left pages on", {{300, 300}, {220, 300}}, 300, 248},
        {"a 40-point step left flings by 120", {{300, 300}, {260, 300}}, 300, 380 - 120},
        {"an 80-point step right pages back", {{100, 300}, {180, 300}}, 300, 520},
        {"a 40-point step right flings by 120", {{100, 300}, {140, 300}}, 300, 260 + 120},
        {"past the first page snaps back", {{450, 300}}, 300, 520},
        {"past the last page snaps to it", {{0, 300}}, 300, 248},
        {"a lift outside the wide band does not fling", {{300, 300}, {260, 300}}, 401, 380},
        {"a lift inside the wide band still flings", {{300, 300}, {260, 300}}, 399, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh layer per case, so that each starts from 520 and not from where the previous
        // case ended.
        VyrScroll* layer = make(8, SlideHorizontal);
        ASSERT_FLOAT_EQ(menuX(layer), 520.f);
        const engine::Vec2 lift{c.path.back().x, c.liftY};
        drag({400, 300}, c.path, &lift);
        // Longer than the 0.2 s a fling takes, so the menu has settled and no action may be left
        // running below.
        advance(0.25);
        EXPECT_FLOAT_EQ(menuX(layer), c.endX);
        EXPECT_FLOAT_EQ(menuY(layer), 300.f);
        EXPECT_EQ(layer->fetchMenu()->numberOfRunningActions(), 0u);
    }
}

// Where the menu is at the lift decides between a snap and a fling. In the first case it is at
// 484, inside the range, so the whole 120 is added and it is expected at 604, although the last
// page is at 600. The drag to 700 leaves it at 624 and the one to 450 at 374; both are out of
// range and snap to the nearer page.
TEST_F(VyrScrollTest, AColumnFlingsByThreeTimesTheLastStepAndSnapsPastItsRange) {
    struct Case {
        const char* name;
        std::vector<engine::Vec2> path;  // finger came down at (384, 500)
        float endY;
    };
    // Ten items: the menu rests between y 424 (first page) and 600 (last).
    const Case cases[] = {
        {"a 40-point step up flings by 120", {{384, 520}, {384, 560}}, 424 + 60 + 120},
        {"a 5-point step stays", {{384, 505}}, 429},
        {"above the last page snaps to it", {{384, 700}}, 600},
        {"below the first page snaps back", {{384, 450}}, 424},
        {"a drag across the band moves nothing", {{600, 700}}, 424},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VyrScroll* layer = make(10, SlideVertical, {384, 0});
        drag({384, 500}, c.path);
        advance(0.25);
        EXPECT_FLOAT_EQ(menuY(layer), c.endY);
        EXPECT_FLOAT_EQ(menuX(layer), 384.f);
    }
}

TEST_F(VyrScrollTest, ATouchThatBeginsOutsideTheBandNeverDrags) {
    // The band is y 250 .. 350, edges excluded.
    for (float y : {350.f, 250.f, 360.f, 100.f}) {
        SCOPED_TRACE(y);
        VyrScroll* layer = make(8, SlideHorizontal);
        // The moves run at y 300, inside the band, so only the starting point can be what keeps
        // the menu still.
        drag({400, y}, {{350, 300}, {300, 300}, {250, 300}});
        advance(0.25);
        EXPECT_FLOAT_EQ(menuX(layer), 520.f);
    }
}

// A move outside the band neither shifts the menu nor becomes the new reference point. The return
// to x 370 is therefore measured from 380, not from 300, and gives 500 - 10 = 490.
TEST_F(VyrScrollTest, ADragPausesWhileTheFingerIsOutsideTheBand) {
    VyrScroll* layer = make(8, SlideHorizontal);
    touch(TouchPhase::Began, 400, 300);
    touch(TouchPhase::Moved, 380, 300);
    EXPECT_FLOAT_EQ(menuX(layer), 500.f);
    touch(TouchPhase::Moved, 300, 500);  // out of the band: the menu stays
    EXPECT_FLOAT_EQ(menuX(layer), 500.f);
    touch(TouchPhase::Moved, 370, 300);  // back in: relative to the last accepted point
    EXPECT_FLOAT_EQ(menuX(layer), 490.f);
    touch(TouchPhase::Ended, 370, 300);
}

// The first finger down owns the drag until it is lifted or cancelled. Its moves to 380 and 370
// add up to 30 points, hence 490, whatever the other finger does. Finger 3 can move the menu on to
// 480 only if the cancel released finger 2; otherwise it would itself count as a second finger.
TEST_F(VyrScrollTest, ASecondFingerDoesNotDragTheMenu) {
    VyrScroll* layer = make(8, SlideHorizontal);
    touch(TouchPhase::Began, 400, 300, 0);
    touch(TouchPhase::Began, 200, 300, 1);
    EXPECT_TRUE(logged("second finger"));
    touch(TouchPhase::Moved, 380, 300, 0);
    touch(TouchPhase::Moved, 100, 300, 1);
    touch(TouchPhase::Moved, 370, 300, 0);
    EXPECT_FLOAT_EQ(menuX(layer), 490.f);
    touch(TouchPhase::Ended, 100, 300, 1);
    touch(TouchPhase::Ended, 370, 300, 0);
    // A cancelled finger is let go as well.
    touch(TouchPhase::Began, 400, 300, 2);
    touch(TouchPhase::Cancelled, 400, 300, 2);
    touch(TouchPhase::Began, 400, 300, 3);
    touch(TouchPhase::Moved, 390, 300, 3);
    EXPECT_FLOAT_EQ(menuX(layer), 480.f);
    touch(TouchPhase::Ended, 390, 300, 3);
}

TEST_F(VyrScrollTest, WithScrollingOffDragsDoNothingAndLiftsOnlyClearTheState) {
    VyrScroll* layer = make(8, SlideHorizontal);
    layer->offScrolling(true);
    drag({400, 300}, {{300, 300}, {220, 300}});
    advance(0.25);
    EXPECT_FLOAT_EQ(menuX(layer), 520.f);
    EXPECT_EQ(layer->fetchMenu()->numberOfRunningActions(), 0u);

    // Switched off in the middle of a drag whose last step was 80 points.
    layer->offScrolling(false);
    touch(TouchPhase::Began, 400, 300);
    touch(TouchPhase::Moved, 300, 300);
    touch(TouchPhase::Moved, 220, 300);
    // The menu has gone 520 - 100 - 80 = 340 by now. The further move to x 100 must not shift it,
    // and the lift must not page it to 248 on the strength of the 80-point step.
    layer->offScrolling(true);
    touch(TouchPhase::Moved, 100, 300);
    touch(TouchPhase::Ended, 100, 300);
    advance(0.25);
    EXPECT_FLOAT_EQ(menuX(layer), 340.f);
    // The lift forgot that step: with scrolling back on, a tap between the items does nothing.
    layer->offScrolling(false);
    tap(400, 300);
    advance(0.25);
    EXPECT_FLOAT_EQ(menuX(layer), 340.f);
}

TEST_F(VyrScrollTest, TouchOffStopsDragsAndItemTapsUntilSwitchedBackOn) {
    VyrScroll* layer = make(8, SlideHorizontal);
    // The first item sits at x 100 on screen (menu at 520, items from -470).
    layer->touchOff(true);
    tap(100, 300);
    // The drag starts at x 400, in the gap between the third item, which ends at 390, and the
    // fourth, which begins at 410.
    drag({400, 300}, {{380, 300}});
    EXPECT_EQ(taps[0], 0);
    EXPECT_FLOAT_EQ(menuX(layer), 520.f);

    layer->touchOff(false);
    tap(100, 300);
    EXPECT_EQ(taps[0], 1);
    drag({400, 300}, {{380, 300}});
    EXPECT_FLOAT_EQ(menuX(layer), 500.f);
}

TEST_F(VyrScrollTest, AHiddenMenuTakesNoTaps) {
    VyrScroll* layer = make(8, SlideHorizontal);
    layer->applyHidden(true);
    EXPECT_FALSE(layer->fetchMenu()->isVisible());
    tap(100, 300);
    EXPECT_EQ(taps[0], 0);
    layer->applyHidden(false);
    tap(100, 300);
    EXPECT_EQ(taps[0], 1);
}

// Somewhere between 12 and 40 points of travel a touch stops being a tap. The counts start from
// zero in each case because a new layer is made for it.
TEST_F(VyrScrollTest, ATapFiresItsItemButASwipeStartingOnItDoesNot) {
    struct Case {
        const char* name;
        std::vector<engine::Vec2> path;  // finger came down on the first item, (100, 300)
        int fired;
    };
    const Case cases[] = {
        {"a plain tap", {}, 1},
        {"a 12-point wobble is still a tap", {{112, 300}}, 1},
        {"a 40-point swipe right", {{140, 300}}, 0},
        {"a 40-point swipe left", {{60, 300}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(8, SlideHorizontal);
        drag({100, 300}, c.path);
        EXPECT_EQ(taps[0], c.fired);
        for (std::size_t i = 1; i < taps.size(); ++i) EXPECT_EQ(taps[i], 0) << "item " << i;
    }
}

TEST_F(VyrScrollTest, LocksShowPerRangeAndRemoveLocksHidesThemAll) {
    VyrScroll* layer = make(8, SlideHorizontal);
    const int count = layer->fetchCount();
    auto shown = [&] {
        std::vector<bool> out;
        for (int i = 0; i < count; ++i) out.push_back(layer->fetchLock(i)->isVisible());
        return out;
    };

    layer->addLock(1, count);
    EXPECT_EQ(shown(), std::vector<bool>(std::size_t(count), true));
    layer->removeLocks();
    EXPECT_EQ(shown(), std::vector<bool>(std::size_t(count), false));

    // Ranges for addLock count from 1 and include both ends, so 2 to 3 shows the locks at indexes
    // 1 and 2. Taking away index 2 leaves only index 1.
    layer->addLock(2, 3);
    layer->removeLock(2);  // zero-based: the third item
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false, false, false, false, false, false}));
}

// A range is refused as a whole, not cut to fit: 2 to 9 on eight items shows none of the locks,
// not even those of items 2 to 8. The log is emptied before each try so that an earlier message
// cannot satisfy the check.
TEST_F(VyrScrollTest, BadLockRangesAndIndexesAreLoggedAndIgnored) {
    for (auto [from, to] : {std::pair{0, 3}, std::pair{2, 9}, std::pair{-5, 100}}) {
        logs.clear();
        VyrScroll* fresh = make(8, SlideHorizontal);
        fresh->addLock(from, to);
        EXPECT_TRUE(logged("Assert failed: Invalid Number - Please enter valid range")) << from << ".." << to;
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(fresh->fetchLock(i)->isVisible()) << from << ".." << to;
    }

    VyrScroll* layer = make(8, SlideHorizontal);
    layer->addLock(1, 8);
    for (int index : {8, 9, -1, 200, 100000}) {
        logs.clear();
        layer->removeLock(index);
        EXPECT_TRUE(logged("removeLock(" + std::to_string(index) + ")")) << index;
    }
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(layer->fetchLock(i)->isVisible()) << i;
}

TEST_F(VyrScrollTest, TwoHundredItemsAreTheLimit) {
    EXPECT_NE(make(200, SlideHorizontal), nullptr);
    logs.clear();
    EXPECT_EQ(make(201, SlideHorizontal), nullptr);
    EXPECT_TRUE(logged("201 items"));
}

TEST_F(VyrScrollTest, ASnapReplacesAFlingStillRunning) {
    VyrScroll* layer = make(8, SlideHorizontal);
    drag({400, 300}, {{300, 300}, {260, 300}});  // flings towards 260 over 0.2 s
    frames(2);
    drag({400, 300}, {{600, 300}});  // far past the first page
    // Outlasts the 0.2 s fling, so if the first one had survived the second drag it would have
    // pulled the menu away from 520 by now.
    advance(0.3);
    EXPECT_FLOAT_EQ(menuX(layer), 520.f);
}

// For a row this short the last page would be at 768 - 130 = 638, to the right of the first at
// 130, so the usual order of the two ends is reversed. The drag takes the menu to 130 - 140 = -10,
// and it has to return to 130.
TEST_F(VyrScrollTest, ARowThatFitsOnScreenStaysPutAndComesBackWhenDragged) {
    // Two items: 260 points of row in a 768-point window, one page only.
    VyrScroll* layer = make(2, SlideHorizontal);
    const float home = menuX(layer);
    EXPECT_FLOAT_EQ(home, 130.f);
    tap(600, 700);
    advance(0.25);
    EXPECT_FLOAT_EQ(menuX(layer), home);
    drag({400, 300}, {{300, 300}, {260, 300}});
    advance(0.25);
    EXPECT_FLOAT_EQ(menuX(layer), home);
}

}  // namespace
