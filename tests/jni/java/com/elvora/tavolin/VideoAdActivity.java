package com.elvora.tavolin;

/** The host's video-ad activity. */
public class VideoAdActivity {
    public static void showAdColonyVideoAd() { Recorder.call("showAdColonyVideoAd"); }
}
