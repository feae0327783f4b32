#pragma once
// The main menu: a background with twinkling stars, a title that drops in and
// turns over, a spinning play button that leads to the mode select, two
// shower pictures, and a settings button (top left) that unfolds a small
// panel with the sound switch and the share button. Sharing takes a picture
// of the menu, saves it as "Image_Save.png" in the writable directory and
// hands it to the host's share sheet.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/PictureSave.h"
#include "engine/Ref.h"
#include "engine/RenderTexture.h"
#include "engine/Texture2D.h"
#include "scenes/MenuSceneBase.h"

namespace engine {
class Ref;
class Scene;
class Sprite;
}  // namespace engine

namespace tavolin {

class VyrButton;
class VyrButtonImage;

class HelloWorld : public MenuSceneBase {
public:
    /// Tags of the settings panel's three buttons.
    static constexpr int kSettingTag = 1000;
    static constexpr int kSoundTag = 1002;
    static constexpr int kShareTag = 1003;
    /// The shared screenshot, in the writable directory.
    static constexpr const char* kShareFile = "Image_Save.png";

    /// A new scene holding one new HelloWorld layer (autoreleased); nullptr
    /// when the layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The layer after its set-up (autoreleased), or nullptr.
    [[nodiscard]] static HelloWorld* create();

    bool init() override;

    // --- buttons and timers ---------------------------------------------------------
    /// The play button: on to the mode select.
    void onplayclick(engine::Ref* sender);
    /// The three panel buttons, told apart by tag.
    void ActionOnSettingPanel(engine::Ref* sender);
    /// Every 2 s: the play button turns once every other time.
    void jellyonplay(float dt);
    /// Switches the layer's touches (the title tap) on.
    void Settouchon(float dt);
    /// After a share: the layer's touches and the play button on again.
    void TouchEnable(float dt);
    /// After a share: the host's more-games button back.
    void More_delay(float dt);
    /// After a share: hands the picture to the host once it is written.
    void ShareWhenSaved(float dt);
    void EnabledPanel(float dt);
    void DisabledPanel(float dt);
    void ShowSettingPanel();
    void HideSettingPanel();
    /// Builds the settings panel, folded.
    void create_SettingPanel();

    /// Keeps the finger's place; a touch on the title squeezes it.
    void touchesBegan(const engine::TouchSet& touches) override;
    void keyBackClicked() override;

    [[nodiscard]] std::string typeName() const override { return "HelloWorld"; }

    engine::Sprite* titleSprite = nullptr;
    engine::Sprite* showerLeft = nullptr;
    engine::Sprite* showerRight = nullptr;
    VyrButtonImage* playItem = nullptr;
    VyrButton* playMenu = nullptr;
    /// 1 or 2: the play button turns when jellyonplay finds 1.
    int playSpinState = 0;
    VyrButtonImage* settingItem = nullptr;
    VyrButtonImage* soundItem = nullptr;
    VyrButtonImage* shareItem = nullptr;
    VyrButton* settingsMenu = nullptr;
    /// 0 = panel folded, 1 = unfolded.
    int panelOpen = 0;
    /// The latest "other button.mp3", so that the next click can cut it short.
    unsigned int clickSoundId = 0;

private:
    void unfoldPanel();
    void foldPanel();
    void toggleSound();
    void share();
    /// Draws the running scene, without the play button and the panel, and
    /// starts writing it to kShareFile; nullptr when it cannot be drawn.
    [[nodiscard]] std::shared_ptr<engine::PictureSave> startScreenshot();
    void shareFailed();
    /// The share's canvas, the frame's size, transparent.
    engine::RenderTexture* shareCanvas();
    /// The setting panel's sound picture for the current sound_flag.
    void showSoundPicture(const char* file);

    /// Both sound pictures, loaded with the scene and held: the sound
    /// switch's tap shows one without reading or decoding a file, even
    /// after a share has emptied the texture cache.
    engine::RefPtr<engine::Texture2D> m_soundOnPicture;
    engine::RefPtr<engine::Texture2D> m_soundOffPicture;
    /// The share's picture while it is being written.
    std::shared_ptr<engine::PictureSave> m_pendingShare;
    engine::RefPtr<engine::RenderTexture> m_shareCanvas;
    /// Where the share's picture is copied for its write (kept between shares).
    std::vector<std::uint32_t> m_shareBuffer;
};

}  // namespace tavolin
