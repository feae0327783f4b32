#pragma once
// VyrScroll: a layer holding a row (or column) of image menu items in one
// VyrScrollingMenu that the player drags along its axis. On lift the menu
// snaps to its first or last resting position ("previous" / "next page") or
// is flung a little further in the drag direction. Every item can show a
// lock overlay ("Icon-72.png"). Scrolling and the items' touches can be
// switched off.
//
// The layer listens at priority -150, ahead of the menu (-128), and never
// swallows, so the menu still sees every touch; its own 15-point rule keeps
// a swipe from firing an item.
//
// Sizes and positions are in points; the item width carries 10 grid points
// of slack and is scaled by fx, the height by fy.

#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

namespace engine {
class Array;
class MenuItem;
}  // namespace engine

namespace tavolin {

class VyrScrollingMenu;

// --- types ---------------------------------------------------------------------

/// The axis of a VyrScroll.
enum SlideDirection1 {
    SlideVertical = 0,    ///< items in a column, the menu moves up and down
    SlideHorizontal = 1,  ///< items in a row, the menu moves left and right
};

class VyrScroll : public engine::Layer {
public:
    // --- constants -------------------------------------------------------------
    /// Size of the lock table: a layer refuses more items than this.
    static constexpr int kMaxItems = 200;
    /// Touch priority: served before the menus at -128.
    static constexpr int kTouchPriority = -150;
    /// Grid points added to each item's width when the row is measured.
    static constexpr float kItemSlack = 10.f;
    /// Duration of a page snap, seconds.
    static constexpr float kPageSeconds = 0.1f;
    /// Duration of resetPosition's snap, seconds (next frame, in effect).
    static constexpr float kResetSeconds = 0.001f;
    /// Duration of a fling, seconds.
    static constexpr float kFlingSeconds = 0.2f;
    /// A fling travels this many times the last drag step.
    static constexpr float kFlingFactor = 3.f;
    /// Last drag steps of this many points or fewer (either way) do nothing.
    static constexpr float kStillStep = 10.f;
    /// Last horizontal drag steps of at least this many grid points page.
    static constexpr float kPageStep = 75.f;
    /// z order of the lock overlay inside its item.
    static constexpr int kLockZ = 10;
    /// Picture of the lock overlay (normal and selected).
    static constexpr const char* kLockPicture = "Icon-72.png";

    /// A layer over the image menu items of `items` (other objects are
    /// skipped), `padding` points apart, anchored at `position`.
    /// Autoreleased; nullptr when there are more than kMaxItems items.
    [[nodiscard]] static VyrScroll* create(engine::Array* items, int padding, engine::Vec2 position,
                                           SlideDirection1 direction);

    VyrScroll();
    ~VyrScroll() override;

    using engine::Layer::init;
    /// Measures the items, gives each a hidden lock overlay, builds the menu
    /// and places it at the first page. False beyond kMaxItems items.
    [[nodiscard]] virtual bool init(engine::Array* items, int padding, engine::Vec2 position,
                                    SlideDirection1 direction);

    // --- paging ----------------------------------------------------------------------
    /// Snaps to the last resting position: horizontal (window width - halfWidth,
    /// anchor y), vertical (anchor x, halfHeight); 0.1 s.
    void moveToNextPage();
    /// Snaps to the first resting position: horizontal (halfWidth + anchor x,
    /// anchor y), vertical (anchor x, window height - halfHeight); 0.1 s.
    void moveToPreviousPage();
    /// The previous-page snap in 0.001 s.
    void resetPosition();

    // --- locks ------------------------------------------------------------------------
    /// Shows the lock overlays of items `from` to `to`, counted from 1,
    /// inclusive. A range reaching outside the items is logged and ignored.
    void addLock(int from, int to);
    /// Hides the lock overlay of the item at zero-based `index`; an index
    /// outside the items is logged and ignored.
    void removeLock(int index);
    /// Hides every lock overlay.
    void removeLocks();
    /// The lock overlay of the item at zero-based `index`, or nullptr.
    [[nodiscard]] engine::MenuItem* fetchLock(int index) const;

    // --- switches ---------------------------------------------------------------------
    /// Hides (true) or shows the menu.
    void applyHidden(bool hidden);
    /// true: the items take no touches and drags stop; false: both back on.
    void touchOff(bool off);
    /// true: drags do nothing and lifts only clear the touch state.
    void offScrolling(bool off);

    // --- reading ----------------------------------------------------------------------
    /// Number of items.
    [[nodiscard]] int fetchCount() const { return static_cast<int>(m_count); }
    /// The menu holding the items; lives as long as the layer.
    [[nodiscard]] VyrScrollingMenu* fetchMenu() const { return m_menu.get(); }
    /// fx x (item content width + 10), points.
    [[nodiscard]] float fetchItemWidth() const { return m_itemWidth; }
    /// fy x item content height, points.
    [[nodiscard]] float fetchItemHeight() const { return m_itemHeight; }
    /// Half the row's length: (padding x count + count x itemWidth) / 2, points.
    [[nodiscard]] float fetchHalfWidth() const { return m_halfWidth; }
    /// Half the column's length: (padding x count + count x itemHeight) / 2, points.
    [[nodiscard]] float fetchHalfHeight() const { return m_halfHeight; }

    // --- touches ------------------------------------------------------------------------
    /// Priority -150, not swallowing.
    void registerWithTouchDispatcher() override;
    /// Claims the touch (one finger at a time); notes whether it came down
    /// inside the band.
    bool touchBegan(engine::Touch* touch) override;
    /// Drags the menu along the axis while the finger stays in the band.
    void touchMoved(engine::Touch* touch) override;
    /// Snaps or flings the menu.
    void touchEnded(engine::Touch* touch) override;
    /// A touch the system takes away ends like a lift that does not scroll.
    void touchCancelled(engine::Touch* touch) override;
    /// Forgets a finger that was down when the layer left the scene.
    void onExit() override;

    [[nodiscard]] std::string typeName() const override { return "VyrScroll"; }

private:
    /// Runs a move of the menu to `target`, in place of any snap or fling
    /// still running (two moves at once would fight over the position and
    /// leave the menu wherever the longer one ends).
    void runMenuMove(engine::Vec2 target, float seconds, bool backOut);
    void moveToPreviousPage(float seconds);
    /// Where the menu rests at the first page (what moveToPreviousPage snaps to).
    [[nodiscard]] engine::Vec2 firstPagePosition() const;
    /// True when `across` (the coordinate across the axis) lies strictly inside
    /// the touch band: anchor +/- half the item size, times `widen`.
    [[nodiscard]] bool insideBand(float across, float widen) const;
    /// True when the whole row (column) fits in the window: there is one page only.
    [[nodiscard]] bool onePage() const;
    void endHorizontal(engine::Vec2 location);
    void endVertical(engine::Vec2 location);

    engine::Vec2 m_anchor;
    SlideDirection1 m_direction = SlideHorizontal;
    engine::RefPtr<VyrScrollingMenu> m_menu;
    float m_itemWidth = 0.f;
    float m_itemHeight = 0.f;
    float m_padding = 0.f;
    float m_count = 0.f;
    float m_halfWidth = 0.f;
    float m_halfHeight = 0.f;
    engine::Vec2 m_lastTouch;  // GL points
    engine::Vec2 m_lastDelta;  // lastTouch - location at the latest accepted move
    bool m_inBand = false;
    bool m_touchOffFlag = false;
    bool m_scrollingOff = false;
    // The finger the layer follows; a second finger is left to the menu
    // (its moves would be measured from the first finger's last point).
    engine::RefPtr<engine::Touch> m_trackedTouch;
    // One overlay per item, index 0 for the first; retained so that an item
    // dropping its children never leaves a dangling entry.
    std::vector<engine::RefPtr<engine::MenuItem>> m_locks;
};

}  // namespace tavolin
