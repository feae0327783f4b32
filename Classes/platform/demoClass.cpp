#include "platform/demoClass.h"

#include <cmath>

#include "app/Globals.h"
#include "app/Settings.h"
#include "app/ViewScale.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "platform/HostCall.h"
#include "platform/HostClasses.h"

namespace tavolin {

using namespace hostclass;

namespace {
// The game asks the host and carries on: a method the host lacks is already
// reported by the bridge, and none of these asks has anything to fall back on.
void askHost(const char* classPath, const char* name, const char* signature,
             const std::vector<engine::HostArg>& args = {}) {
    (void)hostcall::callStatic(classPath, name, signature, args);
}
}  // namespace

void demoClass::VyrPromotion_ShowMoreButton() { askHost(kActivity, "showMore", kActivityInstanceSig); }

void demoClass::VyrPromotion_HideMoreButton() { askHost(kActivity, "hideMore", kActivityInstanceSig); }

void demoClass::VyrPromotion_ShowHomeScreenPopup(bool b) {
    askHost(kActivity, b ? "mainScreenTrue" : "mainScreenFalse", kActivityInstanceSig);
}

void demoClass::ShowFullScreenAd() { askHost(kEngineActivity, "showInterstitialAd", kVoidSig); }

void demoClass::Open_Share_Sheet() {
    askHost(kBridge, "SaveImageAndroidJNI", kStringVoidSig, {std::string("Image_Save.png")});
}

void demoClass::setMultiTouchOn(bool b) { askHost(kGLSurfaceView, b ? "multitouchon" : "multitouchoff", kVoidSig); }

namespace {
// Two steps: the static getAd yields an object, then the named no-argument method runs on that
// object.
void callOnAd(const char* methodName) {
    auto getAd = engine::HostBridge::findStaticMethod(kActivity, "getAd", kActivityInstanceSig);
    if (!getAd) return;
    const engine::HostValue ad = getAd->call();
    if (ad.kind() != engine::HostValue::Kind::Object || !ad.object()) return;
    if (auto m = engine::HostBridge::findMethod(ad.object(), methodName, kVoidSig)) m->call();
    // Released even when the method was not found, since getAd has already handed the object over.
    engine::HostBridge::releaseObject(ad.object());
}
}  // namespace

void demoClass::Show_Banner() { callOnAd("adshow"); }

void demoClass::Hide_Banner() { callOnAd("adhide"); }

void demoClass::My_LanguageCodeIs(const char* code) {
    (void)code;
    askHost(kActivity, "call_multilang", kStringVoidSig, {std::string("10")});
}

void demoClass::ShowAdColonyAd() { askHost(kVideoAd, "showAdColonyVideoAd", kVoidSig); }

bool demoClass::isAdcolonyAdAvailable() {
    return engine::KeyValueStore::instance().getBoolForKey("isAdColonyAdAvailable", false);
}

void demoClass::GetActivityInstance() { askHost(kActivity, "getInstance", kActivityInstanceSig); }

void demoClass::ScaleMyView_Global() {
    engine::Scene* scene = engine::Director::instance().getRunningScene();
    if (!scene) return;
    auto& store = engine::KeyValueStore::instance();
    float factor;
    if (store.getBoolForKey("Ad_Gravity_Bottom", false)) {
        // Banner at the bottom: keep the top edge fixed.
        scene->setAnchorPoint({0.5f, 1.f});
        factor = float(double(ScalePixels / 100) + 0.01);
    } else {
        engine::log("Scale :e %f", double(ScalePixels));
        scene->setAnchorPoint({0.5f, 0.f});
        factor = float(-double(ScalePixels / 100) - 0.01);
    }
    // A negative factor would mirror the game upside down, on either side; and
    // whatever the report, the game is never squeezed to nothing nor
    // stretched far beyond its screen.
    factor = tavolin::clampViewFactor(std::fabs(factor));
    engine::log("Scale : %f", double(factor));
    if (factor == scene->getScaleY()) return;
    scene->runAction(engine::ScaleTo::create(0.5f, 1.f, factor));
    tavolin::saveSetting("Scale_Ratio", factor);
    engine::log("Scale : %f", double(store.getFloatForKey("Scale_Ratio", 1.f)));
}

}  // namespace tavolin
