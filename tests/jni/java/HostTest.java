import com.elvora.engine.EngineNative;
import com.elvora.tavolin.AndroidJNI;
import com.elvora.tavolin.Recorder;

import java.util.List;

/**
 * A Java host for the native library: loads it, starts it headless on the
 * generated assets, drives frames, touches and callbacks through the native
 * entries, and checks what the game called. Exit status 0 when every check
 * passed.
 *
 * Usage: java -Xcheck:jni HostTest LIBRARY ASSETS DATA_DIR full|no-analytics
 */
public final class HostTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    private static void frames(int n) {
        for (int i = 0; i < n; i++) EngineNative.nativeRender(1.0f / 60);
    }

    private static void seconds(double s) {
        frames((int) Math.round(s * 60));
    }

    /** A tap at a design-grid point (origin bottom-left), sent as view pixels of the 768x1024 surface. */
    private static void tap(float x, float y) {
        EngineNative.nativeTouchesBegin(0, x, 1024 - y);
        frames(1);
        EngineNative.nativeTouchesEnd(0, x, 1024 - y);
        frames(1);
    }

    /** Whether want appears in calls in this order (other calls may come between). */
    private static boolean inOrder(List<String> calls, String... want) {
        int at = 0;
        for (String c : calls) {
            if (at < want.length && c.equals(want[at])) at++;
        }
        return at == want.length;
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 4) {
            System.err.println("usage: HostTest LIBRARY ASSETS DATA_DIR full|no-analytics");
            System.exit(2);
        }
        final boolean analytics = args[3].equals("full");
        System.load(args[0]);
        check(EngineNative.nativeJniVersion() == 0x00010004, "JNI_OnLoad answers version 1.4");

        EngineNative.nativeConfigure(args[1], args[2], "UA-HOST-TEST");
        EngineNative.nativeInit(768, 1024);
        frames(2);
        String log = EngineNative.nativeTakeLog();
        List<String> calls = Recorder.calls();
        if (analytics) {
            check(!calls.isEmpty() && calls.get(0).equals("setTrackerWithTrackingId UA-HOST-TEST"),
                  "start-up sets the analytics tracker first: " + calls);
        } else {
            check(log.contains("Failed to find static method of setTrackerWithTrackingId"),
                  "a host without analytics is logged and start-up goes on");
        }

        // A child's way in: the splash's painted play button, then the main
        // menu's play button, which leads to the mode select.
        seconds(1);
        Recorder.clear();
        tap(398, 177);
        seconds(1.5);
        tap(226, 303);
        seconds(1.5);
        List<String> way = Recorder.calls();
        if (analytics) {
            // The mode select's set-up asks for the ad and the promotion first and
            // names its screen to analytics last.
            check(inOrder(way, "sendScreen Tavolin_HelloWorld", "showInterstitialAd", "showMore", "mainScreenFalse",
                          "sendScreen Tavolin_LevelScreen"),
                  "splash -> main menu -> mode select calls the host in order: " + way);
        } else {
            check(inOrder(way, "showInterstitialAd", "showMore", "mainScreenFalse"),
                  "without analytics the way in still reaches the host: " + way);
            check(EngineNative.nativeTakeLog().contains("Failed to find static method of sendScreen"),
                  "the missing sendScreen is logged and the game goes on");
        }

        // Back to the main menu; its settings panel shares a screenshot.
        EngineNative.nativeKeyBack();
        seconds(1.5);
        Recorder.clear();
        tap(80, 960);
        seconds(1.1);
        tap(310, 960);
        seconds(2.1);
        check(Recorder.calls().contains("SaveImageAndroidJNI Image_Save.png"),
              "the share button hands exactly Image_Save.png to the host: " + Recorder.calls());

        // A second surface: drawing state only, no second start.
        Recorder.clear();
        EngineNative.nativeInit(768, 1024);
        frames(1);
        check(!Recorder.calls().contains("setTrackerWithTrackingId UA-HOST-TEST"), "a second surface starts nothing");

        // Callbacks from a thread of the host's own run on the engine's next frame.
        Thread t = new Thread(() -> AndroidJNI.ScaleMyView("90"));
        t.start();
        t.join();
        check(EngineNative.nativeStoreFloat("Scale_Ratio") == 1.0f, "a callback from another thread waits for a frame");
        frames(40);
        check(Math.abs(EngineNative.nativeStoreFloat("Scale_Ratio") - 0.91f) < 1e-6f, "ScaleMyView(\"90\") stores 0.91");

        AndroidJNI.isAdColonyAdAvailable();
        check(EngineNative.nativeStoreBool("isAdColonyAdAvailable"), "isAdColonyAdAvailable stores true");
        AndroidJNI.AdColonyVideoShown();
        check(!EngineNative.nativeStoreBool("isAdColonyAdAvailable"), "AdColonyVideoShown leaves it false");
        AndroidJNI.saveShareCallback();
        check(EngineNative.nativeTakeLog().contains("Sharing Done"), "saveShareCallback logs");

        // Local references must not pile up: -Xcheck:jni reports any growth.
        Recorder.clear();
        EngineNative.nativeBridgeRoundTrips(10000);
        List<String> many = Recorder.calls();
        check(many.size() == 20000, "10,000 bridge round trips reach the host");
        check(many.get(1).equals("SaveImageAndroidJNI Image_Save.png"), "the share sheet gets exactly Image_Save.png");

        // Touches, the Back key and the lifecycle entries go through cleanly.
        EngineNative.nativeTouchesBegin(0, 100, 100);
        EngineNative.nativeTouchesMove(new int[] {0}, new float[] {120}, new float[] {130});
        EngineNative.nativeTouchesEnd(0, 120, 130);
        EngineNative.nativeTouchesCancel(new int[] {5}, new float[] {1}, new float[] {1});
        EngineNative.nativeKeyBack();
        EngineNative.nativeOnPause();
        EngineNative.nativeOnResume();
        frames(5);

        System.out.println(failures == 0 ? "HostTest: all checks passed" : "HostTest: " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
