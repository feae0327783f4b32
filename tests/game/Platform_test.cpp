// The host bridge: every outgoing call by exact class path, name and
// signature, the host callbacks, and a host that lacks a class.

#include <gtest/gtest.h>

#include <functional>

#include "GameFixture.h"
#include "engine/KeyValueStore.h"
#include "engine/MessageBox.h"
#include "platform/GoogleAnalytics.h"
#include "platform/HostCallbacks.h"
#include "platform/demoClass.h"

namespace {

class PlatformTest : public gametest::GameTest {};

// One outgoing helper and the host calls it has to cause, in their order; what names the case when
// a check fails.
struct CallCase {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> expected;
};

TEST_F(PlatformTest, EveryOutgoingCallUsesItsExactMethod) {
    // An expected line is the class path, a dot, the method name, a space and the JNI signature,
    // followed by the arguments with strings in quotes. For sendEvent the signature takes three
    // strings and an int and returns nothing, so "c" "a" "l" 3 comes after it.
    const std::string act = "com/elvora/tavolin/Tavolin.";
    // The signature of a method that takes nothing and returns a Tavolin object. The banner cases
    // expect a second call after such a one, because getAd comes before the view is shown or
    // hidden.
    const std::string inst = " ()Lcom/elvora/tavolin/Tavolin;";
    const CallCase cases[] = {
        {"show more", [] { tavolin::demoClass::VyrPromotion_ShowMoreButton(); }, {act + "showMore" + inst}},
        {"hide more", [] { tavolin::demoClass::VyrPromotion_HideMoreButton(); }, {act + "hideMore" + inst}},
        {"popup true",
         [] { tavolin::demoClass::VyrPromotion_ShowHomeScreenPopup(true); },
         {act + "mainScreenTrue" + inst}},
        {"popup false",
         [] { tavolin::demoClass::VyrPromotion_ShowHomeScreenPopup(false); },
         {act + "mainScreenFalse" + inst}},
        {"interstitial",
         [] { tavolin::demoClass::ShowFullScreenAd(); },
         {"com/elvora/engine/EngineActivity.showInterstitialAd ()V"}},
        {"share",
         [] { tavolin::demoClass::Open_Share_Sheet(); },
         {"com/elvora/tavolin/AndroidJNI.SaveImageAndroidJNI (Ljava/lang/String;)V \"Image_Save.png\""}},
        {"multitouch on",
         [] { tavolin::demoClass::setMultiTouchOn(true); },
         {"com/elvora/engine/EngineGLSurfaceView.multitouchon ()V"}},
        {"multitouch off",
         [] { tavolin::demoClass::setMultiTouchOn(false); },
         {"com/elvora/engine/EngineGLSurfaceView.multitouchoff ()V"}},
        {"banner", [] { tavolin::demoClass::Show_Banner(); }, {act + "getAd" + inst, "AdView.adshow ()V"}},
        {"banner off", [] { tavolin::demoClass::Hide_Banner(); }, {act + "getAd" + inst, "AdView.adhide ()V"}},
        {"language",
         [] { tavolin::demoClass::My_LanguageCodeIs("de"); },
         {act + "call_multilang (Ljava/lang/String;)V \"10\""}},
        {"video ad",
         [] { tavolin::demoClass::ShowAdColonyAd(); },
         {"com/elvora/tavolin/VideoAdActivity.showAdColonyVideoAd ()V"}},
        {"instance", [] { tavolin::demoClass::GetActivityInstance(); }, {act + "getInstance" + inst}},
        {"screen",
         [] { tavolin::GoogleAnalytics::sendScreen("Tavolin_LevelScreen"); },
         {"com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V \"Tavolin_LevelScreen\""}},
        {"event",
         [] { tavolin::GoogleAnalytics::sendEvent("c", "a", "l", 3); },
         {"com/elvora/tavolin/Analytics.sendEvent "
          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V \"c\" \"a\" \"l\" 3"}},
        {"dimension",
         [] { tavolin::GoogleAnalytics::setCustomDimension(2, "x"); },
         {"com/elvora/tavolin/Analytics.setCustomDimension (ILjava/lang/String;)V 2 \"x\""}},
        {"dispatch",
         [] { tavolin::GoogleAnalytics::setDispatchInterval(30); },
         {"com/elvora/tavolin/Analytics.setDispatchInterval (I)V 30"}},
        {"exceptions",
         [] { tavolin::GoogleAnalytics::setTrackUncaughtExceptions(true); },
         {"com/elvora/tavolin/Analytics.setTrackUncaughtExceptions (Z)V true"}},
        {"empty operations",
         [] {
             // These three must not reach the host at all, which the empty list checks.
             tavolin::demoClass::LoadVyrPromotion();
             tavolin::demoClass::StartAnimation();
             tavolin::demoClass::ConfigureAdColony();
         },
         {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case because the whole list is compared: an extra call fails the case
        // just as a missing one does.
        host.calls.clear();
        c.call();
        EXPECT_EQ(host.calls, c.expected);
    }
}

TEST_F(PlatformTest, AHostWithoutAnalyticsLogsAndTheGameGoesOn) {
    gametest::RecordingHost partial;
    // The class named here is the one left out: sendScreen below cannot find its method, while
    // showMore still gets through.
    partial.registerAll("com/elvora/tavolin/Analytics");
    engine::HostBridge::setBackend(&partial);
    tavolin::GoogleAnalytics::sendScreen("Tavolin_LevelScreen");
    EXPECT_TRUE(logged("GoogleAnalyticsJni: called"));
    EXPECT_TRUE(logged("GoogleAnalyticsJni: Failed to find static method of sendScreen"));
    tavolin::demoClass::VyrPromotion_ShowMoreButton();  // the rest of the host still answers
    // The failed sendScreen leaves no record, so showMore is the one name in the list.
    EXPECT_EQ(partial.names(), std::vector<std::string>{"showMore"});
    // partial is a local object, so the bridge has to point back at host before the test ends and
    // partial is destroyed.
    engine::HostBridge::setBackend(&host);
}

TEST_F(PlatformTest, NoHostAtAllSkipsEveryCallSilently) {
    engine::HostBridge::setBackend(nullptr);
    tavolin::demoClass::VyrPromotion_ShowMoreButton();
    tavolin::demoClass::Show_Banner();
    tavolin::demoClass::Open_Share_Sheet();
    // With a null backend the calls are skipped without the Failed line that a host lacking the
    // class leaves in the log.
    EXPECT_FALSE(logged("Failed"));
    engine::HostBridge::setBackend(&host);
}

TEST_F(PlatformTest, VideoAdCallbacksShowBoxesAndLeaveTheKeyFalse) {
    std::vector<std::string> boxes;
    // Each box is kept as its title, a bar and its text, in the order shown, so one comparison at
    // the end covers both the wording and the sequence.
    engine::setMessageBoxHandler(
        [&](const std::string& text, const std::string& title) { boxes.push_back(title + "|" + text); });
    EXPECT_FALSE(tavolin::demoClass::isAdcolonyAdAvailable());
    // The host's announcement turns the answer from false to true, and the video having been shown
    // turns it back, so a new announcement is needed before the next one.
    tavolin::AndroidJNI::isAdColonyAdAvailable();
    EXPECT_TRUE(tavolin::demoClass::isAdcolonyAdAvailable());
    tavolin::AndroidJNI::AdColonyVideoShown();
    EXPECT_FALSE(tavolin::demoClass::isAdcolonyAdAvailable());
    engine::KeyValueStore::instance().reset();  // flushed: survives a restart
    // The default passed is true, so a false answer has to come from a stored value that was read
    // again after the reset.
    EXPECT_FALSE(engine::KeyValueStore::instance().getBoolForKey("isAdColonyAdAvailable", true));
    // Both callbacks use the same words for title and text, and the announcement's box comes
    // first.
    const std::vector<std::string> expected{"AdColony ad Available|AdColony ad Available",
                                            "AdColony Video Compelte|AdColony Video Compelte"};
    EXPECT_EQ(boxes, expected);
    tavolin::AndroidJNI::saveShareCallback();
    EXPECT_TRUE(logged("Sharing Done"));
}

}  // namespace
