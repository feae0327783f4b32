/*
 * Builds the game's effects, tool loops and music as buffers of float samples, and pairs them in
 * one table with the voice lines, which carry no synthesiser. Each sound starts from a zeroed
 * buffer, mixes in tones and filtered noise, and has its level set as the last step, so amplitudes
 * inside a sound count only relative to one another. One-shots end in short fades, while loops
 * either wrap their notes round the buffer or cross-fade a surplus tail into the start. Fixed
 * seeds make the noise repeat from run to run. The closing functions turn a file name into words
 * and samples into a WAV file.
 */
#include "Sounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "Paint.h"

namespace gen {
namespace {

// A double copy of the integer rate, so that divisions such as k / kRate give fractions of a
// second instead of whole numbers.
constexpr double kRate = kSampleRate;
constexpr double kTwoPi = 2 * kPi;

// The length is cut down to whole samples: 0.09 s is 1984.5 samples, so the buffer gets 1984. The
// zeros matter, because the note helpers add to what is already there.
Samples silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * kRate), 0.0f); }

// Adds v at sample i; looping sounds wrap their tails around to the start, so the end
// flows into the beginning without a click.
void put(Samples& s, std::size_t i, double v, bool wrap) {
    // Wrapping takes the remainder by the buffer size, so s must not be empty. Without wrapping,
    // samples past the end are dropped and a note that is too long is simply cut off.
    if (wrap)
        s[i % s.size()] += static_cast<float>(v);
    else if (i < s.size())
        s[i] += static_cast<float>(v);
}

// A bell-like note: a sine with two fading partials, a 5 ms attack and an exponential decay.
void addBell(Samples& s, double start, double freq, double amp, double decay, double dur, bool wrap = false) {
    const auto i0 = static_cast<std::size_t>(start * kRate);
    const auto n = static_cast<std::size_t>(dur * kRate);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = k / kRate;
        // Three factors multiply: the attack, the decay and a 10 ms release. The release brings
        // the note to zero at dur even when the decay has not got there yet, so a short note does
        // not end in a click.
        const double env = std::min(1.0, t / 0.005) * std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.01);
        // The octave partial has a decay of its own on top of the envelope, so it fades twice as
        // fast as the fundamental and the note mellows as it rings. The partial at 3.01 is
        // slightly off the harmonic, which gives a metallic edge.
        const double v = std::sin(kTwoPi * freq * t) + 0.35 * std::exp(-decay * t) * std::sin(kTwoPi * 2 * freq * t) +
                         0.12 * std::sin(kTwoPi * 3.01 * freq * t);
        put(s, i0 + k, amp * env * v, wrap);
    }
}

// A pitch sweep (exponential from f0 to f1) with a decaying envelope.
void addChirp(Samples& s, double start, double f0, double f1, double dur, double amp, double decay) {
    const auto i0 = static_cast<std::size_t>(start * kRate);
    const auto n = static_cast<std::size_t>(dur * kRate);
    double phase = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = k / kRate;
        // Equal times give equal pitch ratios, so both frequencies must be above zero. From 900 to
        // 420 Hz the halfway pitch is about 615 Hz, not the 660 Hz of a straight line.
        const double f = f0 * std::pow(f1 / f0, t / dur);
        // The phase is summed step by step because the frequency changes at every sample.
        // Computing sin(2 pi f t) from the current f would bend the pitch away from the intended
        // sweep.
        phase += kTwoPi * f / kRate;
        const double env = std::min(1.0, t / 0.003) * std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.005);
        put(s, i0 + k, amp * env * std::sin(phase), false);
    }
}

// A soft plucked note for bass lines (triangle-ish: odd partials falling off fast).
void addPluck(Samples& s, double start, double freq, double amp, double dur, bool wrap) {
    const auto i0 = static_cast<std::size_t>(start * kRate);
    const auto n = static_cast<std::size_t>(dur * kRate);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = k / kRate;
        const double env = std::min(1.0, t / 0.01) * std::exp(-3.0 * t) * std::min(1.0, (dur - t) / 0.05);
        // The weights 1, -1/9 and 1/25 on partials 1, 3 and 5 are the first terms of a triangle
        // wave's series.
        const double v =
            std::sin(kTwoPi * freq * t) - std::sin(kTwoPi * 3 * freq * t) / 9 + std::sin(kTwoPi * 5 * freq * t) / 25;
        put(s, i0 + k, amp * env * v, wrap);
    }
}

// A seeded source of white noise. The synthesisers use different seeds, so their noise differs
// from sound to sound but repeats exactly for each one.
struct Noise {
    Rng rng;
    explicit Noise(std::uint64_t seed) : rng(seed) {}
    double next() { return rng.signedUnit(); }
};

// One-pole low-pass; coefficient from a cutoff in Hz.
struct LowPass {
    // y is the filter's memory, so one instance must serve one continuous signal, called once per
    // sample in order. A cutoff of 1500 Hz gives a of about 0.35: each output moves 35 % of the
    // way to the input. Callers get a high-pass by subtracting the result from the input.
    double a, y = 0;
    explicit LowPass(double cutoff) : a(1 - std::exp(-kTwoPi * cutoff / kRate)) {}
    double operator()(double x) { return y += a * (x - y); }
};

// State-variable band-pass, for swept whooshes.
struct BandPass {
    double low = 0, band = 0;
    double operator()(double x, double cutoff, double q) {
        // The cutoff is held to a sixth of the rate, 3675 Hz, where f reaches 2 sin(30 degrees) =
        // 1. Larger steps would bring this filter near the point where it blows up.
        const double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6) / kRate);
        // The order of these updates is part of the filter: low uses the previous band, high uses
        // the new low, and band then uses the new high. q acts as damping, so a smaller value
        // gives a narrower, more ringing band.
        low += f * band;
        const double high = x - low - q * band;
        band += f * high;
        return band;
    }
};

// Scales by the largest magnitude, so the loudest sample lands on peak whichever sign it has. A
// silent or empty buffer is left alone, since there is nothing to divide by.
void normalise(Samples& s, double peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 0) return;
    const float k = static_cast<float>(peak / m);
    for (float& v : s) v *= k;
}

// Short fades at both ends so that one-shot sounds start and stop without a click.
Samples finished(Samples s, double peak = 0.8) {
    normalise(s, peak);
    // 4 ms is 88 samples. The limit of a quarter of the length keeps the two fades apart in a very
    // short sound, and below four samples there is no fade at all.
    const std::size_t f = std::min<std::size_t>(s.size() / 4, static_cast<std::size_t>(0.004 * kRate));
    for (std::size_t i = 0; i < f; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(f);
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
    return s;
}

// Turns a rendered stretch of length + overlap into a seamless loop of `length` by
// cross-fading the extra tail into the beginning.
Samples looped(const Samples& raw, std::size_t length, double peak) {
    // raw must hold at least length samples, and the surplus must not exceed length, because the
    // loop below writes one blended sample at the start for each surplus one.
    Samples s(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(length));
    const std::size_t overlap = raw.size() - length;
    for (std::size_t i = 0; i < overlap; ++i) {
        const double k = static_cast<double>(i) / overlap;
        // At i = 0 the result is raw[length], the sample that followed the loop's last one, so the
        // jump back to the start is no jump in the signal. The weight then moves evenly to the
        // original beginning.
        s[i] = static_cast<float>(s[i] * k + raw[length + i] * (1 - k));
    }
    normalise(s, peak);
    return s;
}

// Note 69 is A at 440 Hz and twelve steps double the frequency: note 72 gives 523.25 Hz and note
// 81 gives 880 Hz.
double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// ---------------------------------------------------------------------------------
// Effects

Samples clickSound() {  // "Other button": a bright tick
    Samples s = silence(0.09);
    Noise noise(1);
    // Two tones a fifth apart carry the tick. The noise dies much faster, down to 5 % after 10 ms,
    // so it only colours the onset.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        s[i] = static_cast<float>(std::sin(kTwoPi * 1400 * t) * std::exp(-t * 60) +
                                  0.5 * std::sin(kTwoPi * 2100 * t) * std::exp(-t * 90) +
                                  0.3 * noise.next() * std::exp(-t * 300));
    }
    return finished(s);
}

Samples softClickSound() {  // "other button": a rounder pop
    Samples s = silence(0.13);
    addChirp(s, 0, 900, 420, 0.13, 1.0, 28);
    return finished(s);
}

Samples playButtonSound() {  // a rising arpeggio
    Samples s = silence(0.8);
    const std::array<int, 4> notes{72, 76, 79, 84};
    // Each duration shrinks by the note's own start, so all four bells end together at 0.8 s. The
    // last one starts at 0.24 s and lasts 0.56 s, with its release inside the buffer.
    for (std::size_t i = 0; i < notes.size(); ++i) addBell(s, i * 0.08, midiHz(notes[i]), 0.5, 7, 0.8 - i * 0.08);
    return finished(s);
}

Samples popUpSound() {  // accessory appears: a pop and two twinkles
    Samples s = silence(0.5);
    // The upward sweep ends at 0.07 s, just as the first bell starts.
    addChirp(s, 0, 300, 1200, 0.07, 1.0, 20);
    addBell(s, 0.07, 1568, 0.4, 12, 0.4);
    addBell(s, 0.14, 2093, 0.35, 12, 0.36);
    return finished(s);
}

Samples whooshSound() {  // the accessory panel sliding in
    Samples s = silence(0.6);
    Noise noise(2);
    BandPass bp;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double u = static_cast<double>(i) / s.size();
        // u runs from 0 to 1 over the sound, so the cutoff climbs from 400 to 2600 Hz and returns.
        // Loudness follows the same arch, which makes the sound start and end at nothing.
        const double cutoff = 400 + 2200 * std::sin(kPi * u);
        s[i] = static_cast<float>(bp(noise.next(), cutoff, 0.5) * std::pow(std::sin(kPi * u), 1.5));
    }
    return finished(s);
}

Samples correctSound() {  // a two-note chime
    Samples s = silence(0.8);
    addBell(s, 0, 1318.5, 0.6, 6, 0.8);
    addBell(s, 0.12, 1975.5, 0.6, 6, 0.68);
    return finished(s);
}

Samples incorrectSound() {  // wrong move: two low buzzes
    Samples s = silence(0.42);
    LowPass lp(1800);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        // The gate opens from 0 to 0.16 s and from 0.22 to 0.38 s. The filter keeps running while
        // it is shut, so the edges are rounded, and the last 0.04 s leaves room for the tail.
        const double pulse = (t < 0.16) ? 1.0 : (t > 0.22 && t < 0.38 ? 1.0 : 0.0);
        // Two square waves 7 Hz apart beat against each other, and that gives the buzz its
        // roughness.
        const double sq = (std::sin(kTwoPi * 150 * t) > 0 ? 1 : -1) + (std::sin(kTwoPi * 157 * t) > 0 ? 0.8 : -0.8);
        s[i] = static_cast<float>(lp(sq * pulse));
    }
    return finished(s, 0.7);
}

Samples sparkleRiseSound() {  // a finished style: a glittering run upwards
    Samples s = silence(1.6);
    const std::array<int, 5> pentatonic{0, 2, 4, 7, 9};
    for (int i = 0; i < 16; ++i) {
        // Five steps make an octave, so i = 7 gives 84 + 4 + 12 = 100. From i = 12 on the sum is
        // 112 or more, and the cap below makes the last four bells repeat note 112.
        const int note = 84 + pentatonic[static_cast<std::size_t>(i % 5)] + 12 * (i / 5);
        addBell(s, i * 0.065, midiHz(std::min(note, 112)), 0.35, 9, 0.55);
    }
    Noise noise(3);
    double hp = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double u = static_cast<double>(i) / s.size();
        const double x = noise.next();
        // hp follows the slow part of the noise, and x - hp leaves the hiss that is laid faintly
        // under the bells.
        hp += 0.5 * (x - hp);
        s[i] += static_cast<float>((x - hp) * 0.05 * std::sin(kPi * u));
    }
    return finished(s);
}

Samples sparkleShimmerSound() {  // spa milestone: a shimmer of high bells
    Samples s = silence(1.2);
    Rng rng(4);
    const std::array<int, 5> pentatonic{0, 2, 4, 7, 9};
    for (int i = 0; i < 28; ++i) {
        // One draw per statement: the order of draws inside one expression is the
        // compiler's to choose, and every build must make the same sound.
        const int step = pentatonic[rng.next() % 5];
        const int octave = static_cast<int>(rng.next() % 2);
        const int note = 88 + step + 12 * octave;
        const double length = rng.range(0.15, 0.35);
        const double start = rng.range(0, 0.7);
        // The drawn length goes in as the bell's amplitude, while the duration is fixed at 0.5 s.
        // The latest start, 0.7 s, therefore ends exactly with the 1.2 s buffer.
        addBell(s, start, midiHz(note), length, 10, 0.5);
    }
    return finished(s);
}

Samples spraySound() {  // one "psst" and a pause; played looping it keeps spraying
    Samples s = silence(0.6);
    Noise noise(5);
    LowPass lp(3000);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / kRate;
        // Rises for 20 ms, holds until 0.3 s and falls to zero at 0.4 s; at 0.35 s it is 0.5. The
        // remaining 0.2 s is the pause heard between sprays.
        const double env = t < 0.02 ? t / 0.02 : (t < 0.3 ? 1.0 : std::max(0.0, 1 - (t - 0.3) / 0.1));
        const double x = noise.next();
        s[i] = static_cast<float>((x - lp(x)) * env);
    }
    return finished(s, 0.6);
}

// ---------------------------------------------------------------------------------
// Loops (played while a tool is held)

Samples bubblesLoop() {
    const double len = 2.0;
    Samples s = silence(len);
    Rng rng(6);
    for (int i = 0; i < 28; ++i) {
        // Declarators in one declaration are evaluated from left to right, so these three draws
        // have a fixed order.
        const double t0 = rng.range(0, len), f0 = rng.range(300, 900), dur = rng.range(0.04, 0.08);
        const auto i0 = static_cast<std::size_t>(t0 * kRate);
        double phase = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(dur * kRate); ++k) {
            const double t = k / kRate;
            // The frequency rises in a straight line from f0 to 2.2 times f0 over the bubble's
            // life. The samples are wrapped, so a bubble starting near 2 s finishes at the start
            // of the loop.
            phase += kTwoPi * f0 * (1 + 1.2 * t / dur) / kRate;
            put(s, i0 + k, 0.5 * std::sin(phase) * std::exp(-t * 40) * std::min(1.0, t / 0.003), true);
        }
    }
    // Only the level is set here. The end fades of a one-shot would leave a gap at every repeat.
    normalise(s, 0.6);
    return s;
}

Samples dryerLoop() {
    const std::size_t len = static_cast<std::size_t>(2.0 * kRate), overlap = 2205;
    Samples raw(len + overlap);
    Noise noise(7);
    LowPass lp(1500), lp2(1500);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = i / kRate;
        // Both hum tones complete whole cycles in 2 s (360 and 720), so the tail meets the
        // beginning in phase and the cross-fade does not thin the hum. A new pitch should keep
        // that property.
        const double hum = std::sin(kTwoPi * 180 * t) + 0.5 * std::sin(kTwoPi * 360 * t);
        raw[i] = static_cast<float>(lp2(lp(noise.next())) * 2.5 + 0.25 * hum);
    }
    return looped(raw, len, 0.55);
}

Samples showerLoop() {
    const std::size_t len = static_cast<std::size_t>(2.0 * kRate), overlap = 2205;
    Samples raw(len + overlap);
    Noise noise(8);
    LowPass low(6000), high(700);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = i / kRate;
        // Removing what lies below 700 Hz from noise already cut at 6000 Hz leaves the band
        // between them.
        const double x = low(noise.next());
        const double flutter = 0.8 + 0.2 * std::sin(kTwoPi * 3 * t) * std::sin(kTwoPi * 0.5 * t);
        raw[i] = static_cast<float>((x - high(x)) * flutter);
    }
    Rng rng(9);
    // The droplets go in before the loop is closed, so those in the tail are cross-faded too. The
    // latest ends at 2.03 s, inside the 2.1 s of raw.
    for (int i = 0; i < 30; ++i) addChirp(raw, rng.range(0, 2.0), 1800, 2600, 0.03, 0.15, 60);
    return looped(raw, len, 0.5);
}

Samples steamLoop() {
    const std::size_t len = static_cast<std::size_t>(2.0 * kRate), overlap = 2205;
    Samples raw(len + overlap);
    Noise noise(10);
    LowPass lp(2500);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = i / kRate;
        const double x = noise.next();
        raw[i] = static_cast<float>((x - lp(x)) * (0.8 + 0.2 * std::sin(kTwoPi * 0.5 * t)));
    }
    return looped(raw, len, 0.4);
}

Samples spreadLoop() {  // conditioner: a soft squishing rhythm
    const std::size_t len = static_cast<std::size_t>(1.6 * kRate), overlap = 1100;
    Samples raw(len + overlap);
    Noise noise(11);
    LowPass lp(600);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = i / kRate;
        // Four swells fit into 1.6 s, and squaring them narrows the peaks. The first peak is at
        // 0.1 s and the next ones follow every 0.4 s, exactly where the chirps below start.
        const double beat = 0.5 + 0.5 * std::sin(kTwoPi * 2.5 * t);
        raw[i] = static_cast<float>(lp(noise.next()) * 3 * beat * beat);
    }
    for (int i = 0; i < 4; ++i) addChirp(raw, 0.1 + i * 0.4, 500, 260, 0.08, 0.25, 30);
    return looped(raw, len, 0.5);
}

// ---------------------------------------------------------------------------------
// Background music: 12 s at 80 beats a minute, C - Am - F - G, loops seamlessly.

Samples musicLoop() {
    const double beat = 0.75;
    Samples s = silence(16 * beat);
    const std::array<std::array<int, 3>, 4> chords{{{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};
    const std::array<std::array<int, 8>, 4> melody{{{84, 88, 91, 88, 89, 88, 86, 84},
                                                    {81, 84, 88, 84, 86, 84, 83, 81},
                                                    {77, 81, 84, 81, 86, 84, 81, 77},
                                                    {79, 83, 86, 83, 91, 89, 86, 83}}};
    for (std::size_t bar = 0; bar < 4; ++bar) {
        const double t0 = bar * 4 * beat;
        for (std::size_t n = 0; n < 8; ++n)
            addBell(s, t0 + n * beat / 2, midiHz(melody[bar][n]), n % 2 == 0 ? 0.3 : 0.22, 4.5, 1.2, true);
        // The first note of each chord is its root. It is played two octaves down on beat one, and
        // a fifth above that on beat three; each pluck lasts 1.4 s, just short of the 1.5 s to the
        // next.
        const int root = chords[bar][0] - 24;
        addPluck(s, t0, midiHz(root), 0.5, 1.4, true);
        addPluck(s, t0 + 2 * beat, midiHz(root + 7), 0.4, 1.4, true);
        for (int c : chords[bar]) {  // soft chord on every beat
            for (int b = 0; b < 4; ++b) addBell(s, t0 + b * beat, midiHz(c), 0.07, 3, 0.7, true);
        }
    }
    Noise noise(12);  // a light shaker on the off-beats
    for (int b = 0; b < 16; ++b) {
        const auto i0 = static_cast<std::size_t>((b + 0.5) * beat * kRate);
        // The filter restarts with every hit while the noise runs on, so the sixteen hits are
        // similar but not identical.
        double lp = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(0.06 * kRate); ++k) {
            const double x = noise.next();
            lp += 0.3 * (x - lp);
            put(s, i0 + k, (x - lp) * 0.06 * std::exp(-(k / kRate) * 60), true);
        }
    }
    normalise(s, 0.6);
    return s;
}

// Which kind each sound is: the game speaks some of them to the child (voice lines are
// nullptr and are spoken from their names); the others are effects and music.
constexpr SoundRow kSounds[] = {
    {"Accesories Pop up.ogg", popUpSound},
    {"Awesome.ogg", nullptr},
    {"BG.ogg", musicLoop},
    {"Bubbles (2).ogg", bubblesLoop},
    {"Hair Dryer.mp3", dryerLoop},
    {"Marvelous.ogg", nullptr},
    {"Other button.ogg", clickSound},
    {"Partical_Hair style view.ogg", sparkleRiseSound},
    {"Partical_spa view.ogg", sparkleShimmerSound},
    {"Play Button.ogg", playButtonSound},
    {"Scroll Up and Down.ogg", whooshSound},
    {"Shower.mp3", showerLoop},
    {"Single Spray.ogg", spraySound},
    {"Steam.m4a", steamLoop},
    {"Wow.ogg", nullptr},
    {"conditioning.ogg", nullptr},
    {"conditoner spread.ogg", spreadLoop},
    {"correct.ogg", correctSound},  // the chime that pairs with the wrong-move buzz
    {"great job.ogg", nullptr},
    {"great work.ogg", nullptr},
    {"hair do design.ogg", nullptr},
    {"hair dryer plz.ogg", nullptr},
    {"hey nice hair style.ogg", nullptr},
    {"hey shampoo.ogg", nullptr},
    {"incorrect.ogg", incorrectSound},
    {"lovely.ogg", nullptr},
    {"other button.mp3", softClickSound},
    {"shower plz.ogg", nullptr},
    {"that so nice.ogg", nullptr},
    {"thats beautiful  i am loving it.ogg", nullptr},
    {"wow hair spray.ogg", nullptr},
};

}  // namespace

// The span points at a constant array with static storage, so it stays valid for the whole run.
std::span<const SoundRow> soundTable() { return kSounds; }

// Works in two passes: the first puts blanks where words meet, the second rebuilds the text word
// by word. A name without a dot is kept whole, because substr then runs to the end.
std::string spokenText(std::string_view fileName) {
    std::string base(fileName.substr(0, fileName.rfind('.')));
    std::string spaced;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const char c = base[i];
        if (c == '_' || c == '-') {
            spaced += ' ';
            continue;
        }
        // Only a capital right after a small letter splits, so "HairDryer" becomes "Hair Dryer"
        // while "BG" stays whole. The casts are needed because these functions do not accept
        // negative char values.
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
            std::islower(static_cast<unsigned char>(base[i - 1])))
            spaced += ' ';
        spaced += c;
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kSpellings{
        {{"plz", "please"}, {"thats", "that's"}}};
    std::string out, word;
    // Ends the current word, and does nothing if there is none, so double blanks shrink to one:
    // "thats beautiful  i am" becomes "that's beautiful i am". The spellings match whole words in
    // small letters only.
    auto flush = [&] {
        if (word.empty()) return;
        for (const auto& [from, to] : kSpellings)
            if (word == from) word = std::string(to);
        if (!out.empty()) out += ' ';
        out += word;
        word.clear();
    };
    for (char c : spaced) {
        if (c == ' ')
            flush();
        else
            word += c;
    }
    // The last word has no blank after it and would be lost without this call.
    flush();
    return out;
}

bool writeWav(const std::string& path, const Samples& s) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    // Bytes are written lowest first by shifting, as WAV requires, whatever the byte order of the
    // machine.
    auto u32 = [&](std::uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        f.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        f.write(b, 2);
    };
    const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36. With 1984
    // samples, bytes is 3968 and this field holds 4004.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (float v : s) {
        // Clamping first keeps the conversion within 16 bits. Full scale maps to 32767 and -32767,
        // so both signs are scaled alike.
        const auto q = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
        u16(static_cast<std::uint16_t>(q));
    }
    return static_cast<bool>(f);
}

}  // namespace gen
