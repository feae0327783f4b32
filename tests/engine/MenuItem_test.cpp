/*
 * Exercises menu items by themselves, with no menu or touch input: callbacks, the bounding box,
 * the choice of picture for a state, and pictures loaded by file name. The fixture resets the
 * Director around a test and swaps the log sink for one that collects lines in m_log, so tests can
 * check what was reported as well as what was done. Larger sets of inputs sit in tables run by one
 * loop, with SCOPED_TRACE naming the row that failed. The second fixture adds a filled texture
 * cache to the first, so its SetUp and TearDown have to call the base versions.
 */
#include "engine/MenuItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

using namespace engine;

namespace {

/// A plain node of a given size standing in for a picture.
Node* image(float w, float h) {
    Node* n = Node::create();
    n->setContentSize({w, h});
    return n;
}

/// The receiver of member-function callbacks, as a scene would be.
class Receiver : public Ref {
public:
    void onTap(Ref* sender) {
        ++calls;
        lastSender = sender;
    }
    int calls = 0;
    Ref* lastSender = nullptr;
};

class MenuItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        // The sink writes into this fixture through the captured pointer, so it has to be taken
        // out again before the fixture is destroyed. It goes in after the Director reset, which
        // keeps messages from that reset out of m_log.
        m_previousSink = setLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override {
        setLogSink(m_previousSink);
        Director::instance().reset();
    }
    [[nodiscard]] bool logged(const std::string& part) const {
        for (const std::string& line : m_log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> m_log;
    LogSink m_previousSink;
};

// --- activation ---------------------------------------------------------------

TEST_F(MenuItemTest, ActivateCallsTheTargetWithTheItemOnlyWhileEnabled) {
    // new gives the receiver one reference and RefPtr adds its own, so the release() leaves a
    // count of one and the receiver dies with this scope. Without it the receiver would leak.
    RefPtr<Receiver> receiver(new Receiver());
    receiver->release();  // the RefPtr holds the only reference
    MenuItem* item = MenuItem::create(receiver.get(), menuFn(&Receiver::onTap));

    item->activate();
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->lastSender, item);

    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(receiver->calls, 1) << "a disabled item must not fire";

    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(receiver->calls, 2);
}

TEST_F(MenuItemTest, CallbackFormsReplaceEachOther) {
    RefPtr<Receiver> receiver(new Receiver());
    receiver->release();
    int functionCalls = 0;
    Ref* functionSender = nullptr;
    MenuItem* item = MenuItem::create([&](Ref* sender) {
        ++functionCalls;
        functionSender = sender;
    });
    item->activate();
    EXPECT_EQ(functionCalls, 1);
    EXPECT_EQ(functionSender, item);

    item->setTarget(receiver.get(), menuFn(&Receiver::onTap));
    item->activate();
    EXPECT_EQ(functionCalls, 1) << "setTarget must replace the function callback";
    EXPECT_EQ(receiver->calls, 1);

    // The receiver is still given here; the null function alone is enough to clear the callback,
    // and activate() must then do nothing rather than call through null.
    item->setTarget(receiver.get(), nullptr);
    item->activate();
    EXPECT_EQ(receiver->calls, 1) << "a null member function leaves the item without a callback";
}

TEST_F(MenuItemTest, CallbackThatRemovesItsOwnItemDoesNotTouchFreedMemory) {
    RefPtr<Node> parent(Node::create());
    MenuItem* item = MenuItem::create([](Ref* sender) {
        auto* self = static_cast<MenuItem*>(sender);
        self->removeFromParent();
        // Still usable here: activate() keeps the item alive for the call.
        self->setTag(7);
    });
    parent->addChild(item);
    // Until this drain the pool also holds the item, and then the removal in the callback could
    // not be its last release, which is the case under test.
    AutoreleasePool::drain();  // only the parent holds the item now
    ASSERT_EQ(item->referenceCount(), 1);

    // Taken after the drain, so that objects freed by the pool do not blur the difference of one
    // expected below.
    const std::size_t liveBefore = Ref::liveCount();
    item->activate();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(Ref::liveCount(), liveBefore - 1) << "the item is freed once its callback returned";
}

// --- geometry ---------------------------------------------------------------------

struct RectCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    float scaleX;
    float scaleY;
    float rotation;
    Rect expected;
};

// rect() has to take size, scale, anchor and rotation together. For the uneven case 100 x 40
// becomes 200 x 20, and the top-right anchor puts the corner at 200 - 200 = 0 and 300 - 20 = 280.
// For the quarter turn the sides swap to 40 x 100 about the centre, so the corner is at 200 - 20 =
// 180 and 300 - 50 = 250.
TEST_F(MenuItemTest, RectIsTheBoundingBoxInTheParentSpace) {
    const RectCase cases[] = {
        {"centred", {200, 300}, {0.5f, 0.5f}, 1, 1, 0, {150, 280, 100, 40}},
        {"lower-left anchor", {200, 300}, {0, 0}, 1, 1, 0, {200, 300, 100, 40}},
        {"scaled twice", {200, 300}, {0.5f, 0.5f}, 2, 2, 0, {100, 260, 200, 80}},
        {"uneven scale, top-right anchor", {200, 300}, {1, 1}, 2, 0.5f, 0, {0, 280, 200, 20}},
        {"quarter turn", {200, 300}, {0.5f, 0.5f}, 1, 1, 90, {180, 250, 40, 100}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItem* item = MenuItem::create();
        item->setContentSize({100, 40});
        item->setPosition(c.position);
        item->setAnchorPoint(c.anchor);
        item->setScaleX(c.scaleX);
        item->setScaleY(c.scaleY);
        item->setRotation(c.rotation);
        const Rect r = item->rect();
        // Compared with a tolerance because a rotation goes through floating-point sines and
        // cosines, which need not give exact whole numbers at 90 degrees.
        EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-3);
        EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-3);
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3);
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3);
    }
}

TEST_F(MenuItemTest, NewItemIsPlacedByItsCentre) {
    MenuItem* item = MenuItem::create();
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
}

// --- pictures -----------------------------------------------------------------------

enum class Shown { Normal, Selected, Disabled };

struct ImageStateCase {
    const char* name;
    bool withSelectedImage;
    bool withDisabledImage;
    bool select;
    bool disable;
    Shown expected;
};

TEST_F(MenuItemTest, ExactlyTheImageOfTheStateShows) {
    const ImageStateCase cases[] = {
        {"normal", true, true, false, false, Shown::Normal},
        {"selected", true, true, true, false, Shown::Selected},
        {"disabled", true, true, false, true, Shown::Disabled},
        {"disabled wins over selected", true, true, true, true, Shown::Disabled},
        {"no selected image: normal stands in", false, true, true, false, Shown::Normal},
        {"no disabled image: normal stands in", true, false, false, true, Shown::Normal},
    };
    for (const ImageStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* normal = image(100, 40);
        Node* selected = c.withSelectedImage ? image(100, 40) : nullptr;
        Node* disabled = c.withDisabledImage ? image(100, 40) : nullptr;
        MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);

        if (c.select) item->selected();
        if (c.disable) item->setEnabled(false);
        const Node* expected = c.expected == Shown::Normal     ? normal
                               : c.expected == Shown::Selected ? selected
                                                               : disabled;
        for (const Node* n : {normal, selected, disabled}) {
            if (n) {
                EXPECT_EQ(n->isVisible(), n == expected);
            }
        }

        // Back to the plain state: the normal image again, alone.
        item->unselected();
        // In the rows that disable the item, unselected() has run while it was still disabled;
        // enabling must go by the present selection and bring back the normal image, not the
        // selected one.
        item->setEnabled(true);
        for (const Node* n : {normal, selected, disabled}) {
            if (n) {
                EXPECT_EQ(n->isVisible(), n == normal);
            }
        }
    }
}

// The picture starts with an anchor and position that would put its corner at 33 - 60 = -27 and 44
// - 25 = 19, so the check fails unless the item moves it to its own origin.
TEST_F(MenuItemTest, ImagesCoverTheItemAndTheNormalImageGivesTheSize) {
    Node* normal = image(120, 50);
    normal->setAnchorPoint({0.5f, 0.5f});
    normal->setPosition(33, 44);
    MenuItemSprite* item = MenuItemSprite::create(normal, image(80, 30));
    EXPECT_EQ(item->getContentSize(), Size(120, 50));
    EXPECT_EQ(normal->getParent(), item);
    EXPECT_EQ(normal->boundingBox(), Rect(0, 0, 120, 50)) << "the picture must sit on the item's content rectangle";

    Node* bigger = image(200, 90);
    RefPtr<Node> old(normal);
    item->setNormalImage(bigger);
    EXPECT_EQ(item->getContentSize(), Size(200, 90));
    EXPECT_EQ(item->getNormalImage(), bigger);
    EXPECT_EQ(old->getParent(), nullptr) << "the replaced picture leaves the item";
    EXPECT_EQ(item->getChildrenCount(), 2u);

    // Clearing the normal image sets the size to zero; the 80 x 30 selected image stays as the one
    // child but does not lend its size.
    item->setNormalImage(nullptr);
    EXPECT_EQ(item->getContentSize(), Size(0, 0));
    EXPECT_EQ(item->getChildrenCount(), 1u);
}

// A node can have one parent, so taking the picture would pull it out of another tree. The setters
// must refuse it, report it and change neither slot nor size.
TEST_F(MenuItemTest, ImageOwnedByAnotherParentIsRefused) {
    RefPtr<Node> elsewhere(Node::create());
    Node* taken = image(10, 10);
    elsewhere->addChild(taken);
    Node* normal = image(100, 40);
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr);

    item->setSelectedImage(taken);
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    EXPECT_EQ(taken->getParent(), elsewhere.get());
    EXPECT_TRUE(logged("[MenuItemSprite]"));

    // The slot is occupied this time: had the old image been dropped before the check, the item
    // would be left without one.
    item->setNormalImage(taken);
    EXPECT_EQ(item->getNormalImage(), normal) << "a refused picture leaves the slot as it was";
    EXPECT_EQ(item->getContentSize(), Size(100, 40));
}

TEST_F(MenuItemTest, ImageRemovedBehindTheItemsBackLeavesNoDanglingSlot) {
    Node* normal = image(100, 40);
    MenuItemSprite* item = MenuItemSprite::create(normal, image(100, 40));
    // The item has no parent, so without this reference the drain below would free it along with
    // the picture.
    RefPtr<MenuItemSprite> hold(item);
    normal->removeFromParent();
    AutoreleasePool::drain();
    // These calls go over the image slots. A slot still pointing at the freed picture would make
    // them use dead memory; it has to have been cleared when the child left.
    item->selected();
    item->setOpacity(9);
    item->setNormalImage(image(50, 50));
    EXPECT_EQ(item->getContentSize(), Size(50, 50));
    EXPECT_EQ(item->getChildrenCount(), 2u);
}

TEST_F(MenuItemTest, OpacityAndColourPassToEveryImageIncludingLaterOnes) {
    Node* normal = image(100, 40);
    Node* selected = image(100, 40);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected);
    const Color3B tint{200, 100, 50};
    item->setOpacity(90);
    item->setColor(tint);
    for (const Node* n : {normal, selected}) {
        EXPECT_EQ(n->getOpacity(), 90);
        EXPECT_EQ(n->getColor(), tint);
    }
    EXPECT_EQ(item->getOpacity(), 90);

    // Set after the opacity and colour, so the values must come from what the item remembers, not
    // from a pass over the images present at the time.
    Node* disabled = image(100, 40);
    item->setDisabledImage(disabled);
    EXPECT_EQ(disabled->getOpacity(), 90);
    EXPECT_EQ(disabled->getColor(), tint);
}

// --- pictures from files ------------------------------------------------------------

/// Picture files stand in the texture cache under their names, made from
/// pixels, so no asset file is needed.
class MenuItemImageTest : public MenuItemTest {
protected:
    void SetUp() override {
        MenuItemTest::SetUp();
        TextureCache::purge();
        // Missing files are logged once per name, so what earlier tests logged has to be
        // forgotten, or the count of lines would depend on the order of tests.
        resetLogOnce();
        putPicture("btn.png", 40, 20);
        putPicture("btn_on.png", 44, 22);
        putPicture("btn_off.png", 36, 18);
    }
    void TearDown() override {
        TextureCache::purge();
        MenuItemTest::TearDown();
    }
    static void putPicture(const std::string& name, int w, int h) {
        const std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0xff808080u);
        Texture2D* texture = Texture2D::createWithPixels(pixels, w, h);
        // A fatal assertion leaves this helper and not its caller, which is why the function
        // returns void; googletest then skips the test body because set-up failed.
        ASSERT_NE(texture, nullptr);
        TextureCache::instance().addTexture(texture, name);
    }
    // A null image, or one that is not a Sprite, gives null, so a comparison with a cached texture
    // fails instead of crashing.
    static Texture2D* textureOf(Node* image) {
        auto* sprite = dynamic_cast<Sprite*>(image);
        return sprite ? sprite->getTexture() : nullptr;
    }
};

TEST_F(MenuItemImageTest, PicturesBecomeTheThreeImages) {
    MenuItemImage* item = MenuItemImage::create("btn.png", "btn_on.png", "btn_off.png");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(textureOf(item->getNormalImage()), TextureCache::instance().textureForKey("btn.png"));
    EXPECT_EQ(textureOf(item->getSelectedImage()), TextureCache::instance().textureForKey("btn_on.png"));
    EXPECT_EQ(textureOf(item->getDisabledImage()), TextureCache::instance().textureForKey("btn_off.png"));
    EXPECT_EQ(item->getContentSize(), Size(40, 20)) << "the normal picture gives the size";
    EXPECT_EQ(item->rect(), Rect(-20, -10, 40, 20));
}

TEST_F(MenuItemImageTest, MissingPictureLeavesAnEmptyImageAndIsLoggedOnce) {
    RefPtr<Receiver> receiver(new Receiver());
    receiver->release();
    MenuItemImage* item = MenuItemImage::create("gone.png", "btn_on.png", receiver.get(), menuFn(&Receiver::onTap));
    ASSERT_NE(item, nullptr) << "a missing picture must not take the button away";
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(0, 0));
    item->selected();
    item->activate();
    EXPECT_EQ(receiver->calls, 1);

    // The same name twice more: with the item above that is three failed loads for one log line.
    MenuItemImage* again = MenuItemImage::create("btn.png", "gone.png", "gone.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getSelectedImage(), nullptr);
    EXPECT_EQ(again->getDisabledImage(), nullptr);
    again->setEnabled(false);
    EXPECT_TRUE(again->getNormalImage()->isVisible()) << "the normal picture stands in for the missing one";

    int lines = 0;
    for (const std::string& line : m_log) lines += line.find("gone.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(MenuItemImageTest, EmptyFileNameMeansNoImageAndNoLog) {
    int calls = 0;
    MenuItemImage* item = MenuItemImage::create("btn.png", "", "", [&](Ref*) { ++calls; });
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1u);
    // The whole log has to be empty, so a message from the set-up would fail this too.
    EXPECT_TRUE(m_log.empty());
    item->activate();
    EXPECT_EQ(calls, 1);
}

}  // namespace
