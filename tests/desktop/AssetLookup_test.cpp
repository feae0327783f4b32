// Where the runner looks for its assets without --assets: beside the binary in a
// build folder, under the prefix's share/ folder in an installed tree.

#include "AssetLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using desktop::chooseDefaultAssetDir;
using desktop::defaultAssetDirs;

// Checks the asset lookup in two halves. The parameterized half compares only the candidate paths
// computed from a binary's folder, so its made-up directories need not exist. The fixture half
// builds a real tree under the temporary directory and checks which candidate is chosen, and with
// what warning, as folders appear in it.
struct Layout {
    const char* what;
    const char* binaryDir;
    std::vector<std::string> expected;
};

class AssetLookupPlaces : public ::testing::TestWithParam<Layout> {};

TEST_P(AssetLookupPlaces, AreBesideTheBinaryThenUnderThePrefix) {
    std::vector<std::string> got;
    for (const fs::path& p : defaultAssetDirs(GetParam().binaryDir)) got.push_back(p.string());
    // Compares order as well as content, since the earlier place wins when both exist.
    EXPECT_EQ(got, GetParam().expected);
}

// The paths are expected in normal form. With the trailing slash of "/home/kim/.local/bin/" kept,
// the parent path would be ".../bin" itself and share/ would land inside it; "/tmp/root/./usr/bin"
// must lose its "./". The first field becomes the test's name, so it must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AssetLookupPlaces,
    ::testing::Values(Layout{"BuildFolder",
                             "/work/tavolin/build",
                             {"/work/tavolin/build/assets", "/work/tavolin/share/tavolin/assets"}},
                      Layout{"SystemBin", "/usr/bin", {"/usr/bin/assets", "/usr/share/tavolin/assets"}},
                      Layout{"SystemGames", "/usr/games", {"/usr/games/assets", "/usr/share/tavolin/assets"}},
                      Layout{"HomePrefixWithSlash",
                             "/home/kim/.local/bin/",
                             {"/home/kim/.local/bin/assets", "/home/kim/.local/share/tavolin/assets"}},
                      Layout{"ExtractedPackage",
                             "/tmp/root/./usr/bin",
                             {"/tmp/root/usr/bin/assets", "/tmp/root/usr/share/tavolin/assets"}},
                      Layout{"UnknownBinary", "", {}}),
    [](const auto& info) { return std::string(info.param.what); });

class AssetLookupChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so each test in the process draws the next number rather than reseeding.
        static std::mt19937 salt{std::random_device{}()};
        root = fs::temp_directory_path() / ("tavolin-lookup-" + std::to_string(salt()));
        // Creates only the binary's folder; each test adds the asset places it needs.
        fs::create_directories(root / "usr" / "bin");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(root, ec);
    }
    fs::path bin() const { return root / "usr" / "bin"; }
    fs::path beside() const { return bin() / "assets"; }
    fs::path shared() const { return root / "usr" / "share" / "tavolin" / "assets"; }
    fs::path root;
};

TEST_F(AssetLookupChoice, TakesTheFirstFolderThatIsThere) {
    fs::create_directories(shared());
    auto choice = chooseDefaultAssetDir(bin());
    EXPECT_EQ(choice.dir, shared().string());
    EXPECT_EQ(choice.warning, "");

    // A build folder's own assets win over an installed tree above it.
    fs::create_directories(beside());
    choice = chooseDefaultAssetDir(bin());
    EXPECT_EQ(choice.dir, beside().string());
    EXPECT_EQ(choice.warning, "");
}

TEST_F(AssetLookupChoice, AFileIsNotAFolder) {
    fs::create_directories(shared().parent_path());
    // The temporary stream closes at the end of this statement, so the file exists before the
    // lookup runs.
    std::ofstream(shared()) << "not a folder";
    const auto choice = chooseDefaultAssetDir(bin());
    EXPECT_NE(choice.warning, "");
}

TEST_F(AssetLookupChoice, NoFolderNamesEveryPlaceLookedAt) {
    const auto choice = chooseDefaultAssetDir(bin());
    // Even when nothing is found, the first candidate is still returned.
    EXPECT_EQ(choice.dir, beside().string());
    EXPECT_EQ(choice.warning, "no asset folder at \"" + beside().string() + "\" or \"" + shared().string() +
                                  "\"; starting without pictures or sounds");

    // An empty path yields no candidates, so this warning has no places to name.
    const auto unknown = chooseDefaultAssetDir(fs::path());
    EXPECT_FALSE(unknown.dir.empty());
    EXPECT_NE(unknown.warning.find("no --assets folder"), std::string::npos);
}

}  // namespace
