package com.elvora.tavolin;

import java.util.ArrayList;
import java.util.List;

/** Every call the game made into the test host, in order. */
public final class Recorder {
    private static final List<String> CALLS = new ArrayList<>();

    private Recorder() {}

    public static synchronized void call(String what) { CALLS.add(what); }

    public static synchronized List<String> calls() { return new ArrayList<>(CALLS); }

    public static synchronized void clear() { CALLS.clear(); }
}
