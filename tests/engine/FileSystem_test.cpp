// The writable directory's default is named by the application, never by the
// engine; a name that would leave the temporary directory is refused; no file
// is read past the size limit.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ServiceFixtures.h"
#include "engine/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using engine::FileSystem;
using servicetest::LogCapture;
using servicetest::ScratchDir;

/// Puts the application name and the writable directory back as a fresh
/// process has them, before and after each test.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        FileSystem::setAppName(FileSystem::kUnnamedApp);
        FileSystem::setWritablePath("");
    }
    static std::string tempFolder(const std::string& name) { return (fs::temp_directory_path() / name).string() + '/'; }
};

TEST_F(FileSystemTest, TheDefaultWritableFolderIsNamedByTheApplication) {
    ScratchDir scratch;  // only for a name no other test run uses
    const std::string name = fs::path(scratch.path()).filename().string() + "-app";
    const std::string expected = tempFolder(name);
    std::error_code ec;
    fs::remove_all(expected, ec);

    EXPECT_EQ(FileSystem::appName(), FileSystem::kUnnamedApp);
    EXPECT_EQ(FileSystem::writablePath(), tempFolder(FileSystem::kUnnamedApp));
    // Named after something already asked for the default: the name still counts.
    FileSystem::setAppName(name);
    EXPECT_EQ(FileSystem::appName(), name);
    EXPECT_EQ(FileSystem::writablePath(), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    fs::remove_all(expected, ec);

    // A host's folder wins over the name; an empty one goes back to the default.
    FileSystem::setWritablePath(scratch.path());
    EXPECT_EQ(FileSystem::writablePath(), scratch.path() + '/');
    FileSystem::setWritablePath("");
    EXPECT_EQ(FileSystem::writablePath(), expected);
    fs::remove_all(expected, ec);
}

TEST_F(FileSystemTest, ANameThatIsNotAPlainFolderNameIsRefusedWithALogLine) {
    FileSystem::setAppName("kept-name");
    const std::string refused[] = {
        "", ".", "..", "a/b", "../up", "/abs", "back\\slash", "line\nbreak", std::string("nul\0byte", 8), "del\x7f"};
    for (const std::string& name : refused) {
        LogCapture log;
        FileSystem::setAppName(name);
        EXPECT_EQ(FileSystem::appName(), "kept-name") << '"' << name << '"';
        ASSERT_EQ(log.lines.size(), 1u) << '"' << name << '"';
        EXPECT_NE(log.lines[0].find("FileSystem: refusing an application name"), std::string::npos) << log.lines[0];
        EXPECT_NE(log.lines[0].find("it stays \"kept-name\""), std::string::npos) << log.lines[0];
        // The refused text is not written into the log line.
        if (name.size() > 2) {
            EXPECT_EQ(log.lines[0].find(name), std::string::npos) << log.lines[0];
        }
    }
    // Dots, blanks and letters of any script are fine inside a name.
    for (const std::string name : {"my.game", "two words", "ゲーム", "...x"}) {
        FileSystem::setAppName(name);
        EXPECT_EQ(FileSystem::appName(), name);
    }
}

TEST_F(FileSystemTest, AFileBeyondTheSizeLimitIsNotReadAndLoggedOnce) {
    ScratchDir scratch;
    const std::string small = scratch.file("small.ogg");
    std::ofstream(small, std::ios::binary) << "OggS";
    // Sparse: claims a gigabyte, costs no disk. Reading such a file whole
    // once took the memory of the whole game (the browser build's files stop
    // short of 2 GB, so the runner's tests try the larger ones).
    const std::string huge = scratch.file("huge.ogg");
    { std::ofstream touch(huge); }
    fs::resize_file(huge, std::uintmax_t(1) << 30);
    const std::string justOver = scratch.file("just-over.png");
    { std::ofstream touch(justOver); }
    fs::resize_file(justOver, FileSystem::kMaxFileBytes + 1);

    LogCapture log;
    EXPECT_EQ(FileSystem::readFile(small), (std::vector<std::uint8_t>{'O', 'g', 'g', 'S'}));
    for (const std::string& path : {huge, justOver}) {
        EXPECT_FALSE(FileSystem::readFile(path)) << path;
        EXPECT_FALSE(FileSystem::readFile(path)) << path;
        EXPECT_EQ(log.countContaining("FileSystem: " + path + " is larger than 64 MB; not read"), 1u) << path;
    }
    // Through the asset root too.
    const std::string oldRoot = FileSystem::assetRoot();
    FileSystem::setAssetRoot(scratch.path());
    EXPECT_FALSE(FileSystem::readAsset("huge.ogg"));
    EXPECT_TRUE(FileSystem::readAsset("small.ogg"));
    FileSystem::setAssetRoot(oldRoot);
    EXPECT_EQ(log.lines.size(), 2u);
    // Quietly: the same refusal without a line, for worker threads.
    EXPECT_FALSE(FileSystem::readFileQuietly(huge));
    EXPECT_EQ(FileSystem::readFileQuietly(small), (std::vector<std::uint8_t>{'O', 'g', 'g', 'S'}));
    EXPECT_EQ(log.lines.size(), 2u);
}

// A picture is sized from the two ends of its file alone; whatever is not a
// plain file of a sane size gives nothing, at once and without a line (the
// caller then reads it whole, which says what is wrong).
TEST_F(FileSystemTest, TheEndsOfAFileComeWithoutWhatLiesBetween) {
    ScratchDir scratch;
    const std::string oldRoot = FileSystem::assetRoot();
    FileSystem::setAssetRoot(scratch.path());
    std::ofstream(scratch.file("ten.bin"), std::ios::binary) << "0123456789";
    std::ofstream(scratch.file("three.bin"), std::ios::binary) << "abc";
    fs::create_directory(scratch.file("folder.bin"));
    ASSERT_EQ(::mkfifo(scratch.file("fifo.bin").c_str(), 0600), 0);  // nobody writes: a read would block
    { std::ofstream touch(scratch.file("huge.bin")); }
    fs::resize_file(scratch.file("huge.bin"), FileSystem::kMaxFileBytes + 1);

    const struct {
        const char* name;
        std::size_t head, tail;
        const char* wantHead;  // nullptr: nothing comes back
        const char* wantTail;
    } cases[] = {
        {"ten.bin", 3, 2, "012", "89"},
        {"ten.bin", 5, 5, "01234", "56789"},
        {"ten.bin", 6, 5, nullptr, nullptr},  // the ends would overlap: too short to be what is asked for
        {"three.bin", 3, 0, "abc", ""},
        {"missing.bin", 1, 1, nullptr, nullptr},
        {"folder.bin", 1, 1, nullptr, nullptr},
        {"fifo.bin", 1, 1, nullptr, nullptr},
        {"huge.bin", 1, 1, nullptr, nullptr},
    };
    LogCapture log;
    for (const auto& c : cases) {
        const auto ends = FileSystem::readAssetEnds(c.name, c.head, c.tail);
        if (!c.wantHead) {
            EXPECT_FALSE(ends) << c.name << " " << c.head << "+" << c.tail;
            continue;
        }
        ASSERT_TRUE(ends) << c.name;
        EXPECT_EQ(std::string(ends->head.begin(), ends->head.end()), c.wantHead) << c.name;
        EXPECT_EQ(std::string(ends->tail.begin(), ends->tail.end()), c.wantTail) << c.name;
    }
    // An absolute path is read as it is.
    EXPECT_TRUE(FileSystem::readAssetEnds(scratch.file("ten.bin"), 1, 1));
    EXPECT_TRUE(log.lines.empty());
    FileSystem::setAssetRoot(oldRoot);
}

}  // namespace
