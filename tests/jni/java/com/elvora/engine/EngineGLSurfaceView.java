package com.elvora.engine;

import com.elvora.tavolin.Recorder;

/** The engine's GL surface view. */
public class EngineGLSurfaceView {
    public static void multitouchon() { Recorder.call("multitouchon"); }
    public static void multitouchoff() { Recorder.call("multitouchoff"); }
}
