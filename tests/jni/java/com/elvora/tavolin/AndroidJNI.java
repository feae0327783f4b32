package com.elvora.tavolin;

/** The host's JNI bridge class: the share sheet and the native callbacks. */
public class AndroidJNI {
    public static void SaveImageAndroidJNI(String file) { Recorder.call("SaveImageAndroidJNI " + file); }

    public static native void ScaleMyView(String percent);
    public static native void saveShareCallback();
    public static native void isAdColonyAdAvailable();
    public static native void AdColonyVideoShown();
}
