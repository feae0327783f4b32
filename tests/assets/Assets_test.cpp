// Every asset the game names must be generated, under exactly that name, and
// must load; every asset name written in the game's code must be in the
// manifest, so a picture added to a scene cannot silently go missing.
#include <gtest/gtest.h>

#include <engine/FileSystem.h>
#include <engine/Image.h>
#include <engine/ParticleSystem.h>
#include <engine/Ref.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> readNames(const fs::path& file) {
    std::vector<std::string> names;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() != '#') names.push_back(line);
    }
    return names;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const fs::path kAssets{TAVOLIN_ASSET_DIR};
const fs::path kSource{TAVOLIN_SOURCE_DIR};

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isAssetName(const std::string& s) {
    if (s.empty() || s.front() == '.' || s.find('/') != std::string::npos) return false;  // paths are not names
    for (const char* ext : {".png", ".plist", ".ogg", ".mp3", ".m4a"})
        if (endsWith(s, ext)) return true;
    return false;
}

// The quoted literals of a source text that name an asset (escapes are rare in
// file names; a literal holding one is skipped rather than misread).
std::vector<std::string> quotedAssetNames(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; (i = text.find('"', i)) != std::string::npos;) {
        const std::size_t end = text.find_first_of("\"\n\\", i + 1);
        if (end == std::string::npos) break;
        if (text[end] == '"') {
            std::string s = text.substr(i + 1, end - i - 1);
            if (isAssetName(s)) out.push_back(std::move(s));
        }
        i = end + 1;
    }
    return out;
}

// "%d" in a name from the code stands for a number, as in "ClipArt_Use%d.png"
// or "Hair_Design%d_%d.png".
bool matchesName(std::string_view pattern, std::string_view file) {
    const auto at = pattern.find("%d");
    if (at == std::string_view::npos) return pattern == file;
    if (file.substr(0, at) != pattern.substr(0, at)) return false;
    std::size_t digits = at;
    while (digits < file.size() && file[digits] >= '0' && file[digits] <= '9') ++digits;
    for (std::size_t end = digits; end > at; --end)
        if (matchesName(pattern.substr(at + 2), file.substr(end))) return true;
    return false;
}

}  // namespace

TEST(Assets, EveryManifestNameIsGeneratedAndLoads) {
    const auto names = readNames(kSource / "assets/manifest.txt");
    ASSERT_GE(names.size(), 200u);
    engine::FileSystem::setAssetRoot(kAssets.string());  // particle textures are looked up by name
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const fs::path file = kAssets / name;
        ASSERT_TRUE(fs::is_regular_file(file));
        if (endsWith(name, ".png")) {
            const auto image = engine::Image::fromFile(file.string());
            EXPECT_FALSE(image.empty());
        } else if (endsWith(name, ".plist")) {
            engine::RefPtr<engine::ParticleSystem> system(engine::ParticleSystem::create(file.string()));
            ASSERT_TRUE(system);
            EXPECT_GT(system->getTotalParticles(), 0);
            system.reset();
            engine::AutoreleasePool::drain();  // no frames run here to free it
        } else {
            // Sounds are OGG whatever their extension says; the audio device
            // finds the format from the contents.
            const std::string bytes = readAll(file);
            ASSERT_GT(bytes.size(), 100u);
            EXPECT_EQ(bytes.substr(0, 4), "OggS");
        }
    }
}

TEST(Assets, SizesThatDecideHitGeometry) {
    struct Case {
        const char* name;
        int width, height;
    };
    constexpr Case kCases[] = {
        {"arrow_intersect.png", 260, 70},          {"VaccumeDot.png", 30, 30}, {"dot.png", 40, 40},
        {"Backgrounds-I-Pad-Size.png", 768, 1024}, {"main_bg.png", 768, 1024}, {"level_bg.png", 768, 1024},
        {"splash_elvora_portarit.png", 768, 1024}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto image = engine::Image::fromFile((kAssets / c.name).string());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
}

TEST(Assets, EveryAssetNameInTheGameCodeIsInTheManifest) {
    const auto names = readNames(kSource / "assets/manifest.txt");
    const std::set<std::string> manifest(names.begin(), names.end());
    int checked = 0;
    for (const char* dir : {"Classes/app", "Classes/kit", "Classes/platform", "Classes/scenes"}) {
        if (!fs::exists(kSource / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / dir)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            for (const std::string& name : quotedAssetNames(readAll(entry.path()))) {
                ++checked;
                SCOPED_TRACE(entry.path().string() + ": " + name);
                EXPECT_TRUE(std::any_of(manifest.begin(), manifest.end(), [&](const std::string& m) {
                    return matchesName(name, m);
                })) << "not in assets/manifest.txt";
            }
        }
    }
    EXPECT_GT(checked, 0) << "no asset names found in the game's code";
}
