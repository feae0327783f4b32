/*
 * Holds a set of clickable items and turns one touch into at most one activation. A touch that
 * begins on an item moves the menu from Waiting to Tracking; moves shift the highlight, and the
 * lift fires the item under the finger and returns to Waiting. m_state and m_selectedItem carry
 * the gesture from call to call. Cancelling, or leaving the stage, clears both without firing
 * anything.
 */
#include "engine/Menu.h"

#include <string>

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/TouchDispatcher.h"

namespace engine {

// --- constants ------------------------------------------------------------

namespace {
/// Pivot of a menu: its centre, like every layer.
constexpr Vec2 kMenuAnchor{0.5f, 0.5f};
/// Registration of the plain menu: it consumes the touches it claims.
constexpr bool kMenuSwallowsTouches = true;
}  // namespace

// --- creation -------------------------------------------------------------------

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::create(std::initializer_list<MenuItem*> items) { return createWithItems(std::vector<MenuItem*>(items)); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    return autoreleasedIfInit(menu, menu->initWithItems(items));
}

Menu* Menu::createWithArray(const Array* items) {
    return createWithItems(
        objectsOfType<MenuItem>(items, "[Menu] createWithArray: an object that is not a menu item was skipped"));
}

Menu::Menu() {
    m_touchPriority = kMenuHandlerPriority;
    m_touchMode = TouchMode::OneByOne;
}

Menu::~Menu() = default;

bool Menu::init() { return initWithItems({}); }

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    const Size win = Director::instance().getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(kMenuAnchor);
    setContentSize(win);
    // With the anchor ignored, the position places the menu's origin. In a 480 x 320 window that
    // is (240, 160), so an item at (0, 0) sits in the middle of the window.
    setPosition(win.width * 0.5f, win.height * 0.5f);
    for (MenuItem* item : items) {
        // Null entries are skipped, and addChild refuses an item that already has a parent.
        if (item) addChild(item);
    }
    m_state = MenuState::Waiting;
    m_selectedItem.reset();
    m_enabled = true;
    // A menu that is not yet running only records this; Layer::onEnter does the registration.
    setTouchEnabled(true);
    return true;
}

// --- appearance -------------------------------------------------------------------

void Menu::setOpacity(std::uint8_t opacity) {
    Layer::setOpacity(opacity);
    for (Node* child : getChildren()) {
        // Only direct children that are menu items follow; other nodes keep their own opacity.
        if (auto* item = dynamic_cast<MenuItem*>(child)) item->setOpacity(opacity);
    }
}

void Menu::setColor(Color3B color) {
    Layer::setColor(color);
    for (Node* child : getChildren()) {
        if (auto* item = dynamic_cast<MenuItem*>(child)) item->setColor(color);
    }
}

// --- layout -------------------------------------------------------------------------

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    // Starts one padding short because the loop adds one per child. Widths 100 and 50 with padding
    // 10 total 160, so x starts at -80 and the centres land at -30 and 55.
    float total = -padding;
    for (const Node* child : getChildren()) total += child->getContentSize().width * child->getScaleX() + padding;
    float x = -total / 2.f;
    for (Node* child : getChildren()) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2.f, 0.f);
        x += w + padding;
    }
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    float total = -padding;
    for (const Node* child : getChildren()) total += child->getContentSize().height * child->getScaleY() + padding;
    // Starts at the top edge and works down, so the first child is highest. Heights 40 and 20 with
    // padding 10 total 70: y starts at 35 and the centres land at 15 and -25.
    float y = total / 2.f;
    for (Node* child : getChildren()) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.f, y - h / 2.f);
        y -= h + padding;
    }
}

// --- touches ---------------------------------------------------------------------------

void Menu::registerWithTouchDispatcher() {
    Director::instance().touchDispatcher().addTargetedDelegate(this, m_touchPriority, kMenuSwallowsTouches);
}

bool Menu::isVisibleInTree() const {
    // A hidden ancestor stops the whole branch from being drawn but leaves this menu's own flag
    // set, so every level has to be asked.
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

MenuItem* Menu::itemForTouch(Touch* touch) const {
    if (!touch) return nullptr;
    // Children are placed in the menu's space, so the touch is brought there before the
    // comparison.
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    for (Node* child : getChildren()) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

void Menu::changeSelection(MenuItem* item) {
    // Keeps a finger moving within one item from triggering selected() again and again.
    if (item == m_selectedItem.get()) return;
    // Hold the old item while it is told: unselected() may drop it from us.
    RefPtr<MenuItem> old = std::move(m_selectedItem);
    // The new selection is stored before either item is told, so code run by those calls already
    // finds it in place.
    m_selectedItem = item;
    if (old) old->unselected();
    if (item) item->selected();
}

// The place is passed in because __LINE__ and __func__ expand where they are written; taken here,
// they would not name the handler at fault.
bool Menu::checkTracking(const char* event, const char* file, const char* function, int line) const {
    if (m_state == MenuState::Tracking) return true;
    logAssert(std::string("[Menu ") + event + "] touch event while no touch is tracked", file, function, line);
    return false;
}

MenuItem* Menu::claimTouch(Touch* touch) {
    // A second finger is refused while the first is tracked, which keeps one selection per
    // gesture.
    if (m_state != MenuState::Waiting || !m_enabled || !isVisibleInTree()) return nullptr;
    MenuItem* item = itemForTouch(touch);
    if (!item) return nullptr;
    m_state = MenuState::Tracking;
    changeSelection(item);
    return item;
}

bool Menu::touchBegan(Touch* touch) { return claimTouch(touch) != nullptr; }

void Menu::touchMoved(Touch* touch) {
    checkTracking("touchMoved", __FILE__, __func__, __LINE__);
    // During tracking, sliding off all items clears the highlight but not the state, so sliding
    // back onto an item selects it again.
    changeSelection(itemForTouch(touch));
}

void Menu::touchEnded(Touch* touch) {
    // The lift may report a place the last move did not: follow it first, so
    // only the item under the lifted finger fires. A stray lift only ends
    // what is selected; it must not pick an item of its own.
    if (checkTracking("touchEnded", __FILE__, __func__, __LINE__)) changeSelection(itemForTouch(touch));
    RefPtr<Menu> keepAlive(this);  // the callback may remove the menu
    // Selection and state are reset before the item is told. If its callback takes the menu off
    // stage, onExit finds nothing left to deselect.
    RefPtr<MenuItem> item = std::move(m_selectedItem);
    m_state = MenuState::Waiting;
    if (item) {
        item->unselected();
        item->activate();
    }
}

void Menu::touchCancelled(Touch* touch) {
    (void)touch;
    checkTracking("touchCancelled", __FILE__, __func__, __LINE__);
    // The highlight goes away through unselected(); activate() is not called.
    changeSelection(nullptr);
    m_state = MenuState::Waiting;
}

void Menu::onExit() {
    // The dispatcher forgets our touch when we unregister; forget it too, or
    // the menu would come back stuck in tracking.
    changeSelection(nullptr);
    m_state = MenuState::Waiting;
    Layer::onExit();
}

}  // namespace engine
