/*
 * Shows a row or column of menu items that is dragged by finger and springs back into range on
 * lift. init() builds the menu and measures the list; the half extents it stores give the two
 * resting positions, list start and list end, that the paging calls and the touch handlers work
 * with. A touch runs through began, moved and ended, sharing m_lastTouch, m_lastDelta and
 * m_inBand. Snaps and flings alike go through runMenuMove(), so one tagged action at a time moves
 * the menu.
 */
#include "kit/VyrScroll.h"

#include <cmath>

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/MenuItem.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrEaseBackOut.h"
#include "kit/VyrEaseBounce.h"
#include "kit/VyrGrid.h"
#include "kit/VyrMoveTo.h"
#include "kit/VyrScrollingMenu.h"

namespace tavolin {

namespace {

// Tag of the snap or fling running on the menu, so a new one replaces it.
constexpr int kMenuMoveTag = 0x5C0011;
// A lift judges the band twice as wide as the drag does.
constexpr float kLiftBandWiden = 2.f;

}  // namespace

// --- creation --------------------------------------------------------------------

VyrScroll* VyrScroll::create(engine::Array* items, int padding, engine::Vec2 position, SlideDirection1 direction) {
    auto* layer = new VyrScroll();
    return engine::autoreleasedIfInit(layer, layer->init(items, padding, position, direction));
}

VyrScroll::VyrScroll() = default;

VyrScroll::~VyrScroll() = default;

bool VyrScroll::init(engine::Array* items, int padding, engine::Vec2 position, SlideDirection1 direction) {
    if (!engine::Layer::init()) return false;
    m_anchor = position;
    m_padding = static_cast<float>(padding);
    m_scrollingOff = false;
    m_direction = direction;

    if (!items) engine::log("VyrScroll: no item array; the layer stays empty");
    const std::vector<engine::MenuItem*> accepted =
        engine::objectsOfType<engine::MenuItem>(items, "VyrScroll: an object that is not a menu item was skipped");
    // This check stands before the loop because the loop adds lock children to the caller's items;
    // a refused list leaves them unchanged.
    if (accepted.size() > static_cast<std::size_t>(kMaxItems)) {
        engine::log("VyrScroll: %zu items, more than the %d a layer holds; not created", accepted.size(), kMaxItems);
        return false;
    }

    // A fresh array with just the accepted items keeps the menu, m_count and m_locks on the same
    // numbering when objects were skipped.
    engine::RefPtr<engine::Array> array(engine::Array::create());
    m_locks.clear();
    m_locks.reserve(accepted.size());
    for (engine::MenuItem* item : accepted) {
        // Items are meant to be of one size; the last one's size wins.
        const engine::Size size = item->getContentSize();
        m_itemWidth = fx() * (size.width + kItemSlack);
        m_itemHeight = fy() * size.height;
        array->addObject(item);

        VyrButtonImage* lock = VyrButtonImage::imageAdd(kLockPicture, kLockPicture);
        if (lock) {
            // The lock is a child of its item, so it scrolls along and its centre is given in the
            // item's unscaled size: a 200 by 80 item puts it at (100, 40).
            lock->setPosition(size.width * 0.5f, size.height * 0.5f);
            lock->setVisible(false);
            item->addChild(lock, kLockZ);
        }
        // A lock whose picture failed is stored as null too. Leaving it out would shift every
        // later lock to the wrong item.
        m_locks.emplace_back(lock);
    }

    // Each item counts with one padding. Ten items of scaled width 90 with padding 10 give (100 +
    // 900) * 0.5 = 500 as the half width.
    m_count = static_cast<float>(accepted.size());
    m_halfWidth = (m_padding * m_count + m_count * m_itemWidth) * 0.5f;
    m_halfHeight = (m_padding * m_count + m_count * m_itemHeight) * 0.5f;
    m_menu = VyrScrollingMenu::createWithArray(array.get());
    if (!m_menu) return false;

    const engine::Size win = engine::Director::instance().getWinSize();
    if (m_direction == SlideHorizontal) {
        m_menu->alignItemsHorizontallyWithPadding(m_padding);
        m_menu->setPosition(m_halfWidth + m_anchor.x, m_anchor.y);
        addChild(m_menu.get());
    } else if (m_direction == SlideVertical) {
        // A column starts from the top of the window, so m_anchor.y plays no part in it;
        // m_anchor.x sets where it stands.
        m_menu->alignItemsVerticallyWithPadding(m_padding);
        m_menu->setPosition(m_anchor.x, win.height - m_halfHeight);
        addChild(m_menu.get());
    } else {
        engine::log("VyrScroll: unknown direction %d; no menu shown", static_cast<int>(m_direction));
    }

    setTouchEnabled(true);
    return true;
}

// --- paging --------------------------------------------------------------------------

void VyrScroll::runMenuMove(engine::Vec2 target, float seconds, bool backOut) {
    if (!m_menu) return;
    engine::ActionInterval* move = VyrMoveTo::applyMove(seconds, target.x, target.y);
    // The casts give both branches one common type, which the conditional expression needs. The
    // result is checked before the old move is stopped, so a move that cannot be built leaves the
    // running one alone.
    engine::ActionInterval* eased = backOut
                                        ? static_cast<engine::ActionInterval*>(VyrEaseBackOut::applyAction(move))
                                        : static_cast<engine::ActionInterval*>(VyrEaseBounce::applyEaseBounce(move));
    if (!eased) return;
    m_menu->stopActionByTag(kMenuMoveTag);
    eased->setTag(kMenuMoveTag);
    m_menu->runAction(eased);
}

// Goes to the end of the list, not one screen further. In a window 800 wide with a half width of
// 500 the menu moves to x = 300, which brings the list's far end to the right edge (300 + 500 =
// 800).
void VyrScroll::moveToNextPage() {
    const engine::Size win = engine::Director::instance().getWinSize();
    if (m_direction == SlideHorizontal)
        runMenuMove({win.width - m_halfWidth, m_anchor.y}, kPageSeconds, false);
    else
        runMenuMove({m_anchor.x, m_halfHeight}, kPageSeconds, false);
}

// The same point at which init() places the menu. touchEnded() compares against it, so the two
// formulas must stay equal.
engine::Vec2 VyrScroll::firstPagePosition() const {
    if (m_direction == SlideHorizontal) return {m_halfWidth + m_anchor.x, m_anchor.y};
    return {m_anchor.x, engine::Director::instance().getWinSize().height - m_halfHeight};
}

void VyrScroll::moveToPreviousPage(float seconds) { runMenuMove(firstPagePosition(), seconds, false); }

void VyrScroll::moveToPreviousPage() { moveToPreviousPage(kPageSeconds); }

void VyrScroll::resetPosition() { moveToPreviousPage(kResetSeconds); }

// True when the start position does not lie beyond the end position. With width 800 and anchor x
// 0, a half width of 150 gives 650 >= 150, one page; a half width of 500 gives 300 >= 500, false,
// so the list scrolls.
bool VyrScroll::onePage() const {
    const engine::Size win = engine::Director::instance().getWinSize();
    if (m_direction == SlideHorizontal) return win.width - m_halfWidth >= m_halfWidth + m_anchor.x;
    return m_halfHeight <= win.height - m_halfHeight;
}

// --- locks ---------------------------------------------------------------------------

void VyrScroll::addLock(int from, int to) {
    if (from < 1 || to > fetchCount()) {
        engine::logAssert("Invalid Number - Please enter valid range", __FILE__, __func__, __LINE__);
        return;
    }
    for (int number = from; number <= to; ++number)
        if (engine::MenuItem* lock = fetchLock(number - 1)) lock->setVisible(true);
}

void VyrScroll::removeLock(int index) {
    // The index comes from game data; one past the items must not reach
    // into the lock table.
    if (index < 0 || index >= fetchCount()) {
        engine::log("VyrScroll: removeLock(%d) is outside the %d items; ignored", index, fetchCount());
        return;
    }
    if (engine::MenuItem* lock = fetchLock(index)) lock->setVisible(false);
}

void VyrScroll::removeLocks() {
    for (auto& lock : m_locks)
        if (lock) lock->setVisible(false);
}

engine::MenuItem* VyrScroll::fetchLock(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_locks.size()) return nullptr;
    return m_locks[static_cast<std::size_t>(index)].get();
}

// --- switches ------------------------------------------------------------------------

void VyrScroll::applyHidden(bool hidden) {
    if (m_menu) m_menu->setVisible(!hidden);
}

// Stops item taps and dragging together, whereas offScrolling() leaves the items' touch setting
// alone and stops dragging and the move at lift.
void VyrScroll::touchOff(bool off) {
    if (m_menu) m_menu->setTouchEnabled(!off);
    m_touchOffFlag = off;
}

void VyrScroll::offScrolling(bool off) { m_scrollingOff = off; }

// --- touches ---------------------------------------------------------------------------

void VyrScroll::registerWithTouchDispatcher() {
    engine::Director::instance().touchDispatcher().addTargetedDelegate(this, kTouchPriority, false);
}

// The band lies across the scroll direction, centred on the anchor, with its edges excluded. For a
// row at y 300 with items 100 high it is 250..350, and 200..400 when widened by 2.
bool VyrScroll::insideBand(float across, float widen) const {
    const bool horizontal = m_direction == SlideHorizontal;
    const float centre = horizontal ? m_anchor.y : m_anchor.x;
    const float half = (horizontal ? m_itemHeight : m_itemWidth) * 0.5f * widen;
    return across > centre - half && across < centre + half;
}

// Claims the first finger even outside the band and notes in m_inBand whether it may drag. Until
// m_trackedTouch is cleared further fingers are refused, so every way a touch can finish here has
// to reset it.
bool VyrScroll::touchBegan(engine::Touch* touch) {
    if (m_trackedTouch) {
        engine::log("VyrScroll: a second finger is ignored while one is down");
        return false;
    }
    m_trackedTouch = touch;
    const engine::Vec2 location = touch->getLocation();
    m_inBand = insideBand(m_direction == SlideHorizontal ? location.y : location.x, 1.f);
    m_lastTouch = location;
    return true;
}

void VyrScroll::touchMoved(engine::Touch* touch) {
    if (m_touchOffFlag || !m_inBand || m_scrollingOff || !m_menu) return;
    const engine::Vec2 location = touch->getLocation();
    // Previous point minus new one, so a finger moving left or down gives a positive delta. It is
    // taken before the band check, because the lift judges a wider band.
    m_lastDelta = m_lastTouch - location;
    const bool horizontal = m_direction == SlideHorizontal;
    if (!insideBand(horizontal ? location.y : location.x, 1.f)) return;
    // The finger holds the menu: a snap or fling still running would
    // otherwise overwrite the drag.
    m_menu->stopActionByTag(kMenuMoveTag);
    const engine::Vec2 at = m_menu->getPosition();
    if (horizontal)
        m_menu->setPosition(at.x + (location.x - m_lastTouch.x), at.y);
    else
        m_menu->setPosition(at.x, at.y + (location.y - m_lastTouch.y));
    // Moves on only with an accepted step. A finger that leaves the band at x 100 and comes back
    // at x 140 shifts the row by 40 at once and so keeps its hold on the list.
    m_lastTouch = location;
}

void VyrScroll::endHorizontal(engine::Vec2 location) {
    const engine::Size win = engine::Director::instance().getWinSize();
    const engine::Vec2 at = m_menu->getPosition();
    // The range is checked before the band, so a list dragged past either end springs back
    // wherever the finger lifts.
    if (at.x > m_halfWidth) {
        moveToPreviousPage();
        return;
    }
    if (at.x < win.width - m_halfWidth) {
        moveToNextPage();
        return;
    }
    if (!insideBand(location.y, kLiftBandWiden)) return;
    const float d = m_lastDelta.x;
    const float page = kPageStep * fx();
    // A last step of at least one page step runs to the matching end of the list; a smaller one
    // above the still limit flings the menu on in the finger's direction.
    if (d > kStillStep && d >= page)
        moveToNextPage();
    else if (d < -kStillStep && d <= -page)
        moveToPreviousPage();
    else if (std::fabs(d) > kStillStep)
        runMenuMove({at.x - kFlingFactor * d, at.y}, kFlingSeconds, true);
}

void VyrScroll::endVertical(engine::Vec2 location) {
    const engine::Size win = engine::Director::instance().getWinSize();
    const engine::Vec2 at = m_menu->getPosition();
    if (at.y > m_halfHeight) {
        moveToNextPage();
        return;
    }
    if (at.y < win.height - m_halfHeight) {
        moveToPreviousPage();
        return;
    }
    if (!insideBand(location.x, kLiftBandWiden)) return;
    const float d = m_lastDelta.y;
    // Columns have no page step, just the fling. At y 300 a last step 10 upwards gives d = -10 and
    // a target of 300 + 10 * kFlingFactor.
    if (std::fabs(d) > kStillStep) runMenuMove({at.x, at.y - kFlingFactor * d}, kFlingSeconds, true);
}

void VyrScroll::touchEnded(engine::Touch* touch) {
    const bool known = m_direction == SlideHorizontal || m_direction == SlideVertical;
    if (!m_scrollingOff && m_menu && known) {
        if (onePage()) {
            // Everything is in view: the two resting positions cross, and
            // snapping between them would throw the list across the screen
            // at every lift. A dragged list just goes back to its place.
            if (m_menu->getPosition() != firstPagePosition()) moveToPreviousPage();
        } else if (m_direction == SlideHorizontal) {
            endHorizontal(touch->getLocation());
        } else {
            endVertical(touch->getLocation());
        }
    }
    // Cleared after the end handlers have read it; otherwise a following tap without movement
    // would repeat this fling.
    m_lastDelta = {0.f, 0.f};
    m_inBand = false;
    m_trackedTouch.reset();
}

void VyrScroll::touchCancelled(engine::Touch* touch) {
    (void)touch;
    m_lastDelta = {0.f, 0.f};
    m_inBand = false;
    m_trackedTouch.reset();
}

void VyrScroll::onExit() {
    // The dispatcher drops the layer's touches with it; no end will come.
    m_trackedTouch.reset();
    m_inBand = false;
    engine::Layer::onExit();
}

}  // namespace tavolin
