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

// One bridge function with the host calls it must cause. The list is needed because a single
// function can make two calls, as the banner ones do, or none at all.
struct CallCase {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> expected;
};

TEST_F(PlatformTest, EveryOutgoingCallUsesItsExactMethod) {
    // The recorded lines read "class.method signature arguments". This prefix and the next suffix
    // cover the methods that take nothing and return the activity object, while a signature ending
    // in V returns nothing.
    const std::string act = "com/elvora/tavolin/Tavolin.";
    const std::string inst = " ()Lcom/elvora/tavolin/Tavolin;";
    // Some expectations show a conversion on the way: the language code "de" arrives as the text
    // "10", and a bool selects between two method names instead of being passed. The banner
    // functions first fetch an object with getAd and then call adshow or adhide on it.
    const CallCase cases[] = {
        {"show more", [] { demoClass::VyrPromotion_ShowMoreButton(); }, {act + "showMore" + inst}},
        {"hide more", [] { demoClass::VyrPromotion_HideMoreButton(); }, {act + "hideMore" + inst}},
        {"popup true", [] { demoClass::VyrPromotion_ShowHomeScreenPopup(true); }, {act + "mainScreenTrue" + inst}},
        {"popup false", [] { demoClass::VyrPromotion_ShowHomeScreenPopup(false); }, {act + "mainScreenFalse" + inst}},
        {"interstitial", [] { demoClass::ShowFullScreenAd(); },
         {"com/elvora/engine/EngineActivity.showInterstitialAd ()V"}},
        {"share", [] { demoClass::Open_Share_Sheet(); },
         {"com/elvora/tavolin/AndroidJNI.SaveImageAndroidJNI (Ljava/lang/String;)V \"Image_Save.png\""}},
        {"multitouch on", [] { demoClass::setMultiTouchOn(true); },
         {"com/elvora/engine/EngineGLSurfaceView.multitouchon ()V"}},
        {"multitouch off", [] { demoClass::setMultiTouchOn(false); },
         {"com/elvora/engine/EngineGLSurfaceView.multitouchoff ()V"}},
        {"banner", [] { demoClass::Show_Banner(); }, {act + "getAd" + inst, "AdView.adshow ()V"}},
        {"banner off", [] { demoClass::Hide_Banner(); }, {act + "getAd" + inst, "AdView.adhide ()V"}},
        {"language", [] { demoClass::My_LanguageCodeIs("de"); },
         {act + "call_multilang (Ljava/lang/String;)V \"10\""}},
        {"video ad", [] { demoClass::ShowAdColonyAd(); },
         {"com/elvora/tavolin/VideoAdActivity.showAdColonyVideoAd ()V"}},
        {"instance", [] { demoClass::GetActivityInstance(); }, {act + "getInstance" + inst}},
        {"screen", [] { GoogleAnalytics::sendScreen("Tavolin_LevelScreen"); },
         {"com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V \"Tavolin_LevelScreen\""}},
        {"event", [] { GoogleAnalytics::sendEvent("c", "a", "l", 3); },
         {"com/elvora/tavolin/Analytics.sendEvent "
          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V \"c\" \"a\" \"l\" 3"}},
        {"dimension", [] { GoogleAnalytics::setCustomDimension(2, "x"); },
         {"com/elvora/tavolin/Analytics.setCustomDimension (ILjava/lang/String;)V 2 \"x\""}},
        {"dispatch", [] { GoogleAnalytics::setDispatchInterval(30); },
         {"com/elvora/tavolin/Analytics.setDispatchInterval (I)V 30"}},
        {"exceptions", [] { GoogleAnalytics::setTrackUncaughtExceptions(true); },
         {"com/elvora/tavolin/Analytics.setTrackUncaughtExceptions (Z)V true"}},
        {"empty operations", [] {
             // These three must leave the host untouched, so their expected list is empty.
             demoClass::LoadVyrPromotion();
             demoClass::StartAnimation();
             demoClass::ConfigureAdColony();
         }, {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the record for each case lets the comparison below be exact, so a surplus call
        // fails just as a missing one does.
        host.calls.clear();
        c.call();
        EXPECT_EQ(host.calls, c.expected);
    }
}

TEST_F(PlatformTest, AHostWithoutAnalyticsLogsAndTheGameGoesOn) {
    gametest::RecordingHost partial;
    // The class named here is the one left out: looking up its method fails, while showMore on the
    // activity is still found.
    partial.registerAll("com/elvora/tavolin/Analytics");
    engine::HostBridge::setBackend(&partial);
    GoogleAnalytics::sendScreen("Tavolin_LevelScreen");
    EXPECT_TRUE(logged("GoogleAnalyticsJni: called"));
    EXPECT_TRUE(logged("GoogleAnalyticsJni: Failed to find static method of sendScreen"));
    demoClass::VyrPromotion_ShowMoreButton();  // the rest of the host still answers
    // The failed analytics lookup leaves no entry, because only calls that were really made are
    // recorded.
    EXPECT_EQ(partial.names(), std::vector<std::string>{"showMore"});
    // The bridge holds a pointer to a local object, so the fixture's host has to be put back
    // before that object is destroyed.
    engine::HostBridge::setBackend(&host);
}

TEST_F(PlatformTest, NoHostAtAllSkipsEveryCallSilently) {
    // Without a backend the functions return before any lookup, so even the "Failed" message of a
    // missing method must not appear.
    engine::HostBridge::setBackend(nullptr);
    demoClass::VyrPromotion_ShowMoreButton();
    demoClass::Show_Banner();
    demoClass::Open_Share_Sheet();
    EXPECT_FALSE(logged("Failed"));
    engine::HostBridge::setBackend(&host);
}

TEST_F(PlatformTest, VideoAdCallbacksShowBoxesAndLeaveTheKeyFalse) {
    std::vector<std::string> boxes;
    // Collects each box as "title|text", which lets the final check cover the texts and their
    // order together.
    engine::setMessageBoxHandler([&](const std::string& text, const std::string& title) {
        boxes.push_back(title + "|" + text);
    });
    EXPECT_FALSE(demoClass::isAdcolonyAdAvailable());
    AndroidJNI::isAdColonyAdAvailable();
    // The stored key follows the callbacks: it turns true when an ad is reported ready and false
    // again once the video has been shown, so one ad is not offered twice.
    EXPECT_TRUE(demoClass::isAdcolonyAdAvailable());
    AndroidJNI::AdColonyVideoShown();
    EXPECT_FALSE(demoClass::isAdcolonyAdAvailable());
    engine::KeyValueStore::instance().reset();  // flushed: survives a restart
    // The default passed here is true, so a false result can only come from the stored value. A
    // key lost in the reset would read as true.
    EXPECT_FALSE(engine::KeyValueStore::instance().getBoolForKey("isAdColonyAdAvailable", true));
    const std::vector<std::string> expected{"AdColony ad Available|AdColony ad Available",
                                            "AdColony Video Compelte|AdColony Video Compelte"};
    EXPECT_EQ(boxes, expected);
    // The sharing callback leaves only a log line and adds no box to the list compared above.
    AndroidJNI::saveShareCallback();
    EXPECT_TRUE(logged("Sharing Done"));
}

}  // namespace
