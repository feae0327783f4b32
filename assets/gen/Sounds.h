// Sounds: one row per sound file. Every sound is an OGG Vorbis stream whatever its name
// ends in (.ogg, .mp3, .m4a): the engine tells formats apart by their contents.
// Voice lines are spoken by espeak-ng from the file name; the rest are synthesised here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gen {

inline constexpr int kSampleRate = 22050;

using Samples = std::vector<float>;
using SynthFn = Samples (*)();

struct SoundRow {
    std::string_view name;
    SynthFn synth;  // nullptr: a voice line spoken from the name
};

[[nodiscard]] std::span<const SoundRow> soundTable();
// The words of a voice line: the file name without extension, "_" and "-" as blanks,
// CamelCase split, chat spellings written out ("plz" is read "please").
[[nodiscard]] std::string spokenText(std::string_view fileName);
// Writes 16-bit mono PCM at kSampleRate.
[[nodiscard]] bool writeWav(const std::string& path, const Samples& s);

}  // namespace gen
