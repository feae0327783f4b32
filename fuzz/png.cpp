// The PNG decoder against arbitrary bytes. Whatever the bytes, decoding
// never crashes and never reads or writes out of bounds; a picture that
// decodes has one premultiplied pixel per place (no colour brighter than its
// alpha), and encoding it and decoding that again gives the same pixels.

#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "engine/Image.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::resetLogOnce();
    const engine::Image image = engine::Image::fromPng(std::span<const std::uint8_t>(data, size), "fuzz input");
    if (image.empty()) {
        FUZZ_CHECK(image.pixels().empty(), "an empty picture with pixels");
        return 0;
    }
    const auto count = std::size_t(image.width()) * std::size_t(image.height());
    FUZZ_CHECK(image.pixels().size() == count, "pixel count is not width x height");
    for (const std::uint32_t p : image.pixels()) {
        const std::uint32_t a = p >> 24;
        FUZZ_CHECK(((p >> 16) & 0xff) <= a && ((p >> 8) & 0xff) <= a && (p & 0xff) <= a,
                   "a pixel brighter than its alpha");
    }

    const auto png = engine::Image::encodePng(image.pixels().data(), image.width(), image.height());
    FUZZ_CHECK(png.has_value(), "a decoded picture does not encode");
    const engine::Image again = engine::Image::fromPng(*png, "fuzz round trip");
    FUZZ_CHECK(again.width() == image.width() && again.height() == image.height(), "the round trip changed the size");
    for (std::size_t i = 0; i < count; ++i)
        FUZZ_CHECK(again.pixels()[i] == image.pixels()[i],
                   "the round trip changed pixel " + std::to_string(i) + " of " + std::to_string(image.width()) +
                       "x" + std::to_string(image.height()));
    return 0;
}
