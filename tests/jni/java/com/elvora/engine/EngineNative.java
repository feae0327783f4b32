package com.elvora.engine;

/** The engine glue's entries into the native library. */
public final class EngineNative {
    private EngineNative() {}

    public static native int nativeJniVersion();
    public static native void nativeConfigure(String assets, String writable, String trackingId);
    public static native void nativeInit(int width, int height);
    public static native void nativeRender(float dt);
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);
    public static native void nativeKeyBack();
    public static native void nativeOnPause();
    public static native void nativeOnResume();
    public static native float nativeStoreFloat(String key);
    public static native boolean nativeStoreBool(String key);
    public static native String nativeTakeLog();
    public static native void nativeBridgeRoundTrips(int count);
}
