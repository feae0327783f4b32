package com.elvora.engine;

import com.elvora.tavolin.Recorder;

/** The engine's activity; the host extends it with its ad methods. */
public class EngineActivity {
    public static void showInterstitialAd() { Recorder.call("showInterstitialAd"); }
}
