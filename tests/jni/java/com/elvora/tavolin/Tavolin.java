package com.elvora.tavolin;

/** The host activity, as far as the game calls it. */
public class Tavolin {
    private static final Tavolin INSTANCE = new Tavolin();

    public static Tavolin showMore() { Recorder.call("showMore"); return INSTANCE; }
    public static Tavolin hideMore() { Recorder.call("hideMore"); return INSTANCE; }
    public static Tavolin mainScreenTrue() { Recorder.call("mainScreenTrue"); return INSTANCE; }
    public static Tavolin mainScreenFalse() { Recorder.call("mainScreenFalse"); return INSTANCE; }
    public static Tavolin getInstance() { Recorder.call("getInstance"); return INSTANCE; }
    public static Tavolin getAd() { Recorder.call("getAd"); return new AdView(); }
    public static void call_multilang(String code) { Recorder.call("call_multilang " + code); }

    /** The banner object getAd hands out. */
    public static class AdView extends Tavolin {
        public void adshow() { Recorder.call("adshow"); }
        public void adhide() { Recorder.call("adhide"); }
    }
}
