#pragma once
// Calls into the Java host: the more-games promotion, advertising, the
// share sheet, multi-touch and language. Every call looks the static method
// up by class path, name and signature, calls it and returns; a method the
// host lacks is skipped silently. Nothing waits for the host.

namespace tavolin {

class demoClass {
public:
    static void VyrPromotion_ShowMoreButton();
    static void VyrPromotion_HideMoreButton();
    /// "mainScreenTrue" when b, "mainScreenFalse" otherwise; no argument.
    static void VyrPromotion_ShowHomeScreenPopup(bool b);
    /// Through the engine's activity: "showInterstitialAd".
    static void ShowFullScreenAd();
    /// Hands "Image_Save.png" (saved in the writable directory) to the share sheet.
    static void Open_Share_Sheet();
    static void setMultiTouchOn(bool b);
    static void Show_Banner();
    static void Hide_Banner();
    /// The code is not passed on: the host always receives "10".
    static void My_LanguageCodeIs(const char* code);
    static void ShowAdColonyAd();
    /// The host's last word on video-ad availability, from the store (false when absent).
    static bool isAdcolonyAdAvailable();
    /// The view-scale step: squeezes the running scene vertically to the
    /// percentage in ScalePixels, about its top edge (banner at the bottom)
    /// or its bottom edge, and stores the factor for later scenes.
    static void ScaleMyView_Global();
    /// The activity's "getInstance" (the Back key on the splash and main menu).
    static void GetActivityInstance();

    // Kept for the host's interface; they do nothing.
    static void LoadVyrPromotion() {}
    static void Initialize_AdmobBanner() {}
    static void ShowAdmobBanner(bool) {}
    static void StartAnimation() {}
    static void StopAnimation() {}
    static void ConfigureAdColony() {}
    static bool isValidForAdColonyAd() { return false; }
};

}  // namespace tavolin
