/*
 * Tests a store of named values that lives in memory and reaches an XML file when flushed. The
 * store is one shared instance, so the fixture points the writable path at a scratch directory and
 * resets the store around each test. Resetting also stands in for a restart: values read
 * afterwards must come from the file. The remaining tests cover damaged files, a file that cannot
 * be written and the events an observer receives.
 */
#include "engine/KeyValueStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ServiceFixtures.h"
#include "engine/FileSystem.h"

namespace {

using engine::KeyValueStore;

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is set before the reset, so whatever the store reads or writes from then on
        // lies in this test's own directory.
        engine::FileSystem::setWritablePath(dir.path());
        store().reset();
    }
    // The instance outlives the fixture, so values left in it would be seen by the next test.
    void TearDown() override { store().reset(); }

    static KeyValueStore& store() { return KeyValueStore::instance(); }
    /// What a restart does: the store forgets everything it had in memory.
    static void restart() { store().reset(); }

    servicetest::ScratchDir dir;
    servicetest::LogCapture log;
};

TEST_F(KeyValueStoreTest, FlushedValuesSurviveARestart) {
    store().setFloatForKey("Scale_Ratio", 0.91f);
    // One third has no finite binary or decimal form, so it comes back equal only if enough digits
    // are written, up to nine for a float.
    store().setFloatForKey("AdScaleRatio", 1.0f / 3.0f);
    store().setBoolForKey("Ad_Gravity_Bottom", true);
    store().setBoolForKey("isAdColonyAdAvailable", false);
    store().setIntegerForKey("count", -12);
    // The angle brackets and the ampersand have special meaning in XML, so they must be escaped on
    // writing and restored on reading.
    store().setStringForKey("name", "a <b> & \"c\"");
    ASSERT_TRUE(store().flush());
    EXPECT_EQ(store().filePath(), dir.file(KeyValueStore::kFileName));

    restart();
    // The defaults here differ from the stored values, so a key that was lost cannot pass by
    // falling back to its default.
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.f), 0.91f);
    EXPECT_EQ(store().getFloatForKey("AdScaleRatio", 0.f), 1.0f / 3.0f);  // bit for bit
    EXPECT_TRUE(store().getBoolForKey("Ad_Gravity_Bottom", false));
    EXPECT_FALSE(store().getBoolForKey("isAdColonyAdAvailable", true));
    EXPECT_EQ(store().getIntegerForKey("count", 0), -12);
    EXPECT_EQ(store().getStringForKey("name"), "a <b> & \"c\"");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(KeyValueStoreTest, UnflushedValuesAreLostOnRestart) {
    store().setFloatForKey("kept", 2.f);
    store().flush();
    // Changes a key that is already in the file, so the restart must bring back 2 and not 5.
    store().setFloatForKey("kept", 5.f);
    store().setBoolForKey("lost", true);
    restart();
    EXPECT_EQ(store().getFloatForKey("kept", 0.f), 2.f);
    EXPECT_FALSE(store().hasKey("lost"));
}

// A value of another kind counts as missing: "1.5" is not parsed into a float, nor does 4 count as
// true. Reading an integer as a float is the one conversion tested that succeeds.
TEST_F(KeyValueStoreTest, MissingKeysAndOtherKindsGiveTheDefault) {
    store().setBoolForKey("flag", true);
    store().setIntegerForKey("whole", 4);
    store().setStringForKey("text", "1.5");

    EXPECT_EQ(store().getFloatForKey("absent", 0.75f), 0.75f);
    EXPECT_TRUE(store().getBoolForKey("absent", true));
    EXPECT_EQ(store().getIntegerForKey("absent", 9), 9);
    EXPECT_EQ(store().getStringForKey("absent", "dflt"), "dflt");

    EXPECT_EQ(store().getFloatForKey("flag", -1.f), -1.f);
    EXPECT_EQ(store().getFloatForKey("text", -1.f), -1.f);
    EXPECT_FALSE(store().getBoolForKey("whole", false));
    EXPECT_EQ(store().getFloatForKey("whole", -1.f), 4.f);  // integers read as floats
}

// The first flush creates the file and the second replaces it. The directory must then hold that
// single entry, with no working file beside it.
TEST_F(KeyValueStoreTest, FlushLeavesOnlyTheStoreFileBehind) {
    store().setFloatForKey("a", 1.f);
    ASSERT_TRUE(store().flush());
    store().setFloatForKey("a", 2.f);
    ASSERT_TRUE(store().flush());  // replacing an existing file
    EXPECT_EQ(dir.entries(), std::vector<std::string>{KeyValueStore::kFileName});
}

// One unusable file. The what field ends up in the test's name, hence the underscores instead of
// spaces.
struct BadStore {
    const char* what;
    const char* contents;
};

class KeyValueStoreBadFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<BadStore> {};

TEST_P(KeyValueStoreBadFileTest, IsLoggedOnceAndReplacedByAnEmptyStoreAtTheNextFlush) {
    // The file is put in place after SetUp() has reset the store. The reads below must still
    // notice it, so loading has to wait for the first access.
    dir.write(KeyValueStore::kFileName, std::string(GetParam().contents));

    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.5f), 0.5f);
    EXPECT_FALSE(store().getBoolForKey("x", false));
    // Two reads have happened by now but the file is reported once, so a failed load is not tried
    // again for each key.
    EXPECT_EQ(log.countContaining("KeyValueStore: cannot parse"), 1u);

    // The bad file stays until the store writes its own.
    const auto untouched = engine::FileSystem::readFile(dir.file(KeyValueStore::kFileName));
    ASSERT_TRUE(untouched);
    EXPECT_EQ(std::string(untouched->begin(), untouched->end()), GetParam().contents);

    store().setFloatForKey("Scale_Ratio", 0.91f);
    ASSERT_TRUE(store().flush());
    restart();
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.f), 0.91f);
    EXPECT_FALSE(store().hasKey("x"));
    // The one line is still the complaint about the bad file. The file written by the flush was
    // read back without any message.
    EXPECT_EQ(log.countContaining("KeyValueStore"), 1u);
}

// The rows are bytes that are not XML, a file with nothing in it, XML that breaks off inside an
// element, and well-formed XML under another root.
INSTANTIATE_TEST_SUITE_P(KeyValueStore, KeyValueStoreBadFileTest,
                         ::testing::Values(BadStore{"garbage", "\x01\x02not xml at all"},
                                           BadStore{"empty", ""},
                                           BadStore{"cut_off", "<?xml version=\"1.0\"?><store><float key=\"a\">1"},
                                           BadStore{"other_root", "<settings><float key=\"a\">1</float></settings>"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(KeyValueStoreTest, BadEntriesAreSkippedAndTheRestIsKept) {
    // Four entries are unusable: "abc" is not a number, "yes" is not a boolean, 99999999999 does
    // not fit in 32 bits and the last float has no key. They stand between the two good ones, so
    // reading must carry on past them.
    dir.write(KeyValueStore::kFileName,
              "<store><float key=\"good\">0.25</float><float key=\"bad\">abc</float>"
              "<bool key=\"maybe\">yes</bool><int key=\"big\">99999999999</int><float>1</float>"
              "<bool key=\"on\">true</bool></store>");
    EXPECT_EQ(store().getFloatForKey("good", 0.f), 0.25f);
    EXPECT_TRUE(store().getBoolForKey("on", false));
    EXPECT_FALSE(store().hasKey("bad"));
    EXPECT_FALSE(store().hasKey("maybe"));
    EXPECT_FALSE(store().hasKey("big"));
    // The four skipped entries share a single log line.
    EXPECT_EQ(log.countContaining("KeyValueStore: skipped"), 1u);
}

TEST_F(KeyValueStoreTest, AStoreThatCannotBeWrittenIsLoggedAndKeepsItsValues) {
    // A directory where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(dir.file(KeyValueStore::kFileName));
    // An unreadable file leaves the store empty but usable, so the caller gets its default.
    EXPECT_EQ(store().getFloatForKey("a", 3.f), 3.f);
    EXPECT_EQ(log.countContaining("KeyValueStore: cannot read"), 1u);

    store().setFloatForKey("a", 1.f);
    EXPECT_FALSE(store().flush());
    EXPECT_EQ(log.countContaining("KeyValueStore: cannot write"), 1u);
    // The failed flush does not drop the value, which stays available from memory.
    EXPECT_EQ(store().getFloatForKey("a", 0.f), 1.f);
}

TEST_F(KeyValueStoreTest, ObserverSeesEachSetInTraceForm) {
    std::vector<std::string> trace;
    // The lambda holds trace by reference, so events can be delivered only while this test's local
    // vector exists.
    store().setObserver([&](const engine::StoreEvent& e) { trace.push_back(engine::formatStoreEvent(e)); });
    store().setFloatForKey("Scale_Ratio", 0.91f);
    store().setFloatForKey("AdScaleRatio", 1.f);
    store().setBoolForKey("isAdColonyAdAvailable", true);
    store().setBoolForKey("Ad_Gravity_Bottom", false);
    store().setIntegerForKey("n", 7);
    store().setStringForKey("s", "Image_Save.png");
    store().flush();
    // Floats appear in short form, so 0.91f reads 0.91 and 1.f reads 1, while strings are quoted.
    // The flush is reported too, after the sets that came before it.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "store: Scale_Ratio = 0.91",
                         "store: AdScaleRatio = 1",
                         "store: isAdColonyAdAvailable = true",
                         "store: Ad_Gravity_Bottom = false",
                         "store: n = 7",
                         "store: s = \"Image_Save.png\"",
                         "store: flush",
                     }));
}

}  // namespace
