package com.elvora.tavolin;

/** The host's analytics class (left out of the classpath to test a host without it). */
public class Analytics {
    public static void setTrackerWithTrackingId(String id) { Recorder.call("setTrackerWithTrackingId " + id); }
    public static void sendScreen(String name) { Recorder.call("sendScreen " + name); }
    public static void sendEvent(String c, String a, String l, int v) { Recorder.call("sendEvent " + c); }
    public static void setCustomDimension(int i, String v) { Recorder.call("setCustomDimension " + i); }
    public static void setDispatchInterval(int s) { Recorder.call("setDispatchInterval " + s); }
    public static void setTrackUncaughtExceptions(boolean b) { Recorder.call("setTrackUncaughtExceptions " + b); }
}
