/*
 * Checks that the key-value store keeps typed values in an XML file and gets them back after a
 * restart, including when the file is damaged, blocked or half written. Each test works on the one
 * shared store instance, pointed at its own scratch directory, and stands in for a restart by
 * resetting the store. The file is read at the first access after a reset, so a test can plant a
 * file first and then trigger the load with a plain get. Captured log lines serve as the second
 * result, as they show what the store reported and how often.
 */
#include "engine/KeyValueStore.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ServiceFixtures.h"
#include "engine/FileSystem.h"

namespace {

using engine::KeyValueStore;

// The store is a singleton that outlives the fixture, so it is reset on both sides of a test.
// Without that, values from one test would answer the gets of the next.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path is set before the reset so that the next load looks in this test's directory.
        engine::FileSystem::setWritablePath(dir.path());
        store().reset();
    }
    void TearDown() override { store().reset(); }

    static KeyValueStore& store() { return KeyValueStore::instance(); }
    /// What a restart does: the store forgets everything it had in memory.
    static void restart() { store().reset(); }

    servicetest::ScratchDir dir;
    servicetest::LogCapture log;
};

// The defaults passed to the getters differ from the stored values, so an entry that failed to
// load cannot pass by luck. The strings hold characters that XML must escape.
TEST_F(KeyValueStoreTest, FlushedValuesSurviveARestart) {
    EXPECT_TRUE(store().setFloatForKey("Scale_Ratio", 0.91f));
    EXPECT_TRUE(store().setFloatForKey("AdScaleRatio", 1.0f / 3.0f));
    EXPECT_TRUE(store().setBoolForKey("Ad_Gravity_Bottom", true));
    EXPECT_TRUE(store().setBoolForKey("isAdColonyAdAvailable", false));
    EXPECT_TRUE(store().setIntegerForKey("count", -12));
    EXPECT_TRUE(store().setStringForKey("name", "a <b> & \"c\""));
    ASSERT_TRUE(store().flush());
    EXPECT_EQ(store().filePath(), dir.file(KeyValueStore::kFileName));

    restart();
    // EXPECT_EQ compares floats without tolerance. Neither 0.91 nor 1/3 has an exact binary form,
    // so too few written digits would show here.
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.f), 0.91f);
    EXPECT_EQ(store().getFloatForKey("AdScaleRatio", 0.f), 1.0f / 3.0f);  // bit for bit
    EXPECT_TRUE(store().getBoolForKey("Ad_Gravity_Bottom", false));
    EXPECT_FALSE(store().getBoolForKey("isAdColonyAdAvailable", true));
    EXPECT_EQ(store().getIntegerForKey("count", 0), -12);
    EXPECT_EQ(store().getStringForKey("name"), "a <b> & \"c\"");
    EXPECT_TRUE(log.lines.empty());
}

// The key "kept" is flushed as 2 and then set to 5 in memory only. Getting 2 back shows that a set
// alone does not touch the file.
TEST_F(KeyValueStoreTest, UnflushedValuesAreLostOnRestart) {
    EXPECT_TRUE(store().setFloatForKey("kept", 2.f));
    EXPECT_TRUE(store().flush());
    EXPECT_TRUE(store().setFloatForKey("kept", 5.f));
    EXPECT_TRUE(store().setBoolForKey("lost", true));
    restart();
    EXPECT_EQ(store().getFloatForKey("kept", 0.f), 2.f);
    EXPECT_FALSE(store().hasKey("lost"));
}

// A getter answers with the caller's default when the key holds another kind, and nothing is
// converted: the string "1.5" is not read as a number and the integer 4 is not read as a bool. The
// one exception is an integer asked for as a float.
TEST_F(KeyValueStoreTest, MissingKeysAndOtherKindsGiveTheDefault) {
    EXPECT_TRUE(store().setBoolForKey("flag", true));
    EXPECT_TRUE(store().setIntegerForKey("whole", 4));
    EXPECT_TRUE(store().setStringForKey("text", "1.5"));

    EXPECT_EQ(store().getFloatForKey("absent", 0.75f), 0.75f);
    EXPECT_TRUE(store().getBoolForKey("absent", true));
    EXPECT_EQ(store().getIntegerForKey("absent", 9), 9);
    EXPECT_EQ(store().getStringForKey("absent", "dflt"), "dflt");

    EXPECT_EQ(store().getFloatForKey("flag", -1.f), -1.f);
    EXPECT_EQ(store().getFloatForKey("text", -1.f), -1.f);
    EXPECT_FALSE(store().getBoolForKey("whole", false));
    EXPECT_EQ(store().getFloatForKey("whole", -1.f), 4.f);  // integers read as floats
}

// The first flush creates the file and the second has to replace it. The directory listing would
// reveal any helper file left from either.
TEST_F(KeyValueStoreTest, FlushLeavesOnlyTheStoreFileBehind) {
    EXPECT_TRUE(store().setFloatForKey("a", 1.f));
    ASSERT_TRUE(store().flush());
    EXPECT_TRUE(store().setFloatForKey("a", 2.f));
    ASSERT_TRUE(store().flush());  // replacing an existing file
    EXPECT_EQ(dir.entries(), std::vector<std::string>{KeyValueStore::kFileName});
}

// One unusable file. The text in what becomes part of the test name, so it may hold just letters,
// digits and underscores, and contents ends at its first NUL because it is a C string.
struct BadStore {
    const char* what;
    const char* contents;
};

class KeyValueStoreBadFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<BadStore> {};

// The two gets come before the log check on purpose: the first one loads the file and fails, and
// the second must neither parse nor report again.
TEST_P(KeyValueStoreBadFileTest, IsLoggedOnceAndReplacedByAnEmptyStoreAtTheNextFlush) {
    dir.write(KeyValueStore::kFileName, std::string(GetParam().contents));

    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.5f), 0.5f);
    EXPECT_FALSE(store().getBoolForKey("x", false));
    EXPECT_EQ(log.countContaining("KeyValueStore: cannot parse"), 1u);

    // The bad file stays until the store writes its own.
    const auto untouched = engine::FileSystem::readFile(dir.file(KeyValueStore::kFileName));
    // This has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(untouched);
    EXPECT_EQ(std::string(untouched->begin(), untouched->end()), GetParam().contents);

    EXPECT_TRUE(store().setFloatForKey("Scale_Ratio", 0.91f));
    ASSERT_TRUE(store().flush());
    restart();
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.f), 0.91f);
    EXPECT_FALSE(store().hasKey("x"));
    // The wider search text counts every line with the store's name in it. A total still at 1
    // means that the flush and the second load added no complaint.
    EXPECT_EQ(log.countContaining("KeyValueStore"), 1u);
}

// The last case is well-formed XML with the wrong root element, and it is reported with the same
// "cannot parse" line as real garbage. Its float must not be picked up either.
INSTANTIATE_TEST_SUITE_P(KeyValueStore, KeyValueStoreBadFileTest,
                         ::testing::Values(BadStore{"garbage", "\x01\x02not xml at all"}, BadStore{"empty", ""},
                                           BadStore{"cut_off", "<?xml version=\"1.0\"?><store><float key=\"a\">1"},
                                           BadStore{"other_root", "<settings><float key=\"a\">1</float></settings>"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Four of the six entries are faulty: "abc" is no number, "yes" is no bool, 99999999999 is beyond
// the 32-bit maximum of 2147483647, and one float has no key. They share a single log line, and
// the good entries before and after them still load.
TEST_F(KeyValueStoreTest, BadEntriesAreSkippedAndTheRestIsKept) {
    dir.write(KeyValueStore::kFileName,
              "<store><float key=\"good\">0.25</float><float key=\"bad\">abc</float>"
              "<bool key=\"maybe\">yes</bool><int key=\"big\">99999999999</int><float>1</float>"
              "<bool key=\"on\">true</bool></store>");
    EXPECT_EQ(store().getFloatForKey("good", 0.f), 0.25f);
    EXPECT_TRUE(store().getBoolForKey("on", false));
    EXPECT_FALSE(store().hasKey("bad"));
    EXPECT_FALSE(store().hasKey("maybe"));
    EXPECT_FALSE(store().hasKey("big"));
    EXPECT_EQ(log.countContaining("KeyValueStore: skipped"), 1u);
}

TEST_F(KeyValueStoreTest, AStoreThatCannotBeWrittenIsLoggedAndKeepsItsValues) {
    // A directory where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(dir.file(KeyValueStore::kFileName));
    EXPECT_EQ(store().getFloatForKey("a", 3.f), 3.f);
    EXPECT_EQ(log.countContaining("KeyValueStore: cannot read"), 1u);

    EXPECT_TRUE(store().setFloatForKey("a", 1.f));
    // A failed flush is reported by its return value and by the log, but the value set before it
    // stays readable in memory.
    EXPECT_FALSE(store().flush());
    EXPECT_EQ(log.countContaining("KeyValueStore: cannot write"), 1u);
    EXPECT_EQ(store().getFloatForKey("a", 0.f), 1.f);
}

// Each successful set yields one event, in call order, and the flush yields one of its own. Floats
// appear in short form (1, not 1.000000) and strings in quotes.
TEST_F(KeyValueStoreTest, ObserverSeesEachSetInTraceForm) {
    std::vector<std::string> trace;
    store().setObserver([&](const engine::StoreEvent& e) { trace.push_back(engine::formatStoreEvent(e)); });
    EXPECT_TRUE(store().setFloatForKey("Scale_Ratio", 0.91f));
    EXPECT_TRUE(store().setFloatForKey("AdScaleRatio", 1.f));
    EXPECT_TRUE(store().setBoolForKey("isAdColonyAdAvailable", true));
    EXPECT_TRUE(store().setBoolForKey("Ad_Gravity_Bottom", false));
    EXPECT_TRUE(store().setIntegerForKey("n", 7));
    EXPECT_TRUE(store().setStringForKey("s", "Image_Save.png"));
    EXPECT_TRUE(store().flush());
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

namespace {

// --- texts and keys read back exactly ------------------------------------------------

struct OddText {
    const char* what;
    std::string text;
};

// Builds the characters 1 to 31 plus 127, 32 in all. NUL is left out because the store refuses it,
// which has its own test further down.
std::string allControlCharacters() {
    std::string s;
    for (int c = 1; c < 0x20; ++c) s += static_cast<char>(c);
    return s + '\x7f';
}

// XML parsers turn a literal CR or CRLF into LF and may change white space, so these texts survive
// only if the writer encodes such characters. The sequence ]]> is included because it would end a
// CDATA section.
const OddText kOddTexts[] = {
    {"carriage_return", "line\rnext"},
    {"crlf", "one\r\ntwo\r\n"},
    {"lone_cr_at_end", "end\r"},
    {"newline_and_tab", "a\n\tb"},
    {"every_control_character", allControlCharacters()},
    {"blanks_only", "   "},
    {"newline_only", "\n"},
    {"padded", "  both sides  "},
    {"xml_specials", "<a href=\"x\">&amp; 'q' ]]></a>"},
    {"utf8", "caf\xc3\xa9 \xe2\x9c\x82"},
    {"not_utf8", "\xff\xfe\x80 raw"},
    {"empty", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must sit in the same namespace as the
// type. It keeps raw control bytes out of the test output.
void PrintTo(const OddText& c, std::ostream* os) { *os << c.what; }

class KeyValueStoreTextTest : public KeyValueStoreTest, public ::testing::WithParamInterface<OddText> {};

// The same text is used once as a value and once as a key, since the two can be escaped by
// different rules. The second round trip would catch a text that is changed again each time it is
// saved.
TEST_P(KeyValueStoreTextTest, ReadsBackExactlyAsTextAndAsKeyAfterARestart) {
    const std::string& text = GetParam().text;
    ASSERT_TRUE(store().setStringForKey("value", text));
    ASSERT_TRUE(store().setFloatForKey(text, 0.5f));
    ASSERT_TRUE(store().flush());

    restart();
    EXPECT_EQ(store().getStringForKey("value", "missing"), text);
    EXPECT_EQ(store().getFloatForKey(text, 0.f), 0.5f);

    // What was read is written again unchanged.
    ASSERT_TRUE(store().flush());
    restart();
    EXPECT_EQ(store().getStringForKey("value", "missing"), text);
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(KeyValueStore, KeyValueStoreTextTest, ::testing::ValuesIn(kOddTexts),
                         [](const auto& info) { return std::string(info.param.what); });

struct NulCase {
    const char* what;
    std::string key;
    std::string text;
};

void PrintTo(const NulCase& c, std::ostream* os) { *os << c.what; }

class KeyValueStoreNulTest : public KeyValueStoreTest, public ::testing::WithParamInterface<NulCase> {};

// A NUL in a key or text is refused outright and not cut short. The shortened key is filled
// beforehand, so a store that truncated "na\0me" to "na" would be caught overwriting it.
TEST_P(KeyValueStoreNulTest, IsRefusedWithALogLineAndTheStoreKeepsWhatItHad) {
    const std::string& key = GetParam().key;
    // What a NUL would have cut the key to: it must not be overwritten either.
    const std::string cutKey = key.substr(0, key.find('\0'));
    ASSERT_TRUE(store().setStringForKey(cutKey, "before"));
    ASSERT_TRUE(store().flush());

    EXPECT_FALSE(store().setStringForKey(key, GetParam().text));
    std::size_t refusals = 1;
    // This holds only when the key itself contains the NUL. With a good key the other three
    // setters would succeed and replace the value under test. With a bad key all four setters
    // refuse, hence 4 log lines.
    if (key != cutKey) {
        EXPECT_FALSE(store().setFloatForKey(key, 1.f));
        EXPECT_FALSE(store().setBoolForKey(key, true));
        EXPECT_FALSE(store().setIntegerForKey(key, 1));
        EXPECT_FALSE(store().hasKey(key));
        refusals = 4;
    }
    EXPECT_EQ(log.countContaining("NUL character"), refusals);
    EXPECT_EQ(store().getStringForKey(cutKey), "before");

    ASSERT_TRUE(store().flush());
    restart();
    EXPECT_EQ(store().getStringForKey(cutKey), "before");
    EXPECT_EQ(store().getStringForKey(key, "absent"), key == cutKey ? "before" : "absent");
}

// The explicit lengths are needed because a std::string built from a bare literal would stop at
// the NUL.
INSTANTIATE_TEST_SUITE_P(KeyValueStore, KeyValueStoreNulTest,
                         ::testing::Values(NulCase{"in_text", "name", std::string("ab\0cd", 5)},
                                           NulCase{"text_starting_with_it", "name", std::string("\0x", 2)},
                                           NulCase{"in_key", std::string("na\0me", 5), "text"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A file in the older layout, with the key and text pairs it must yield. The files also carry a
// Scale_Ratio of 0.91, which the test checks separately.
struct OldFile {
    const char* what;
    const char* contents;
    std::vector<std::pair<std::string, std::string>> texts;
};

void PrintTo(const OldFile& c, std::ostream* os) { *os << c.what; }

class KeyValueStoreOldFileTest : public KeyValueStoreTest, public ::testing::WithParamInterface<OldFile> {};

// Files the store wrote before texts moved into an attribute: element text,
// read as it always was.
TEST_P(KeyValueStoreOldFileTest, LoadsAsBefore) {
    dir.write(KeyValueStore::kFileName, std::string(GetParam().contents));
    for (const auto& [key, text] : GetParam().texts) EXPECT_EQ(store().getStringForKey(key, "missing"), text) << key;
    EXPECT_EQ(store().getFloatForKey("Scale_Ratio", 0.f), 0.91f);
    EXPECT_TRUE(log.lines.empty());

    // The flush writes the loaded values out again in the present layout, and the same pairs must
    // come back from that file too.
    ASSERT_TRUE(store().flush());
    restart();
    for (const auto& [key, text] : GetParam().texts) EXPECT_EQ(store().getStringForKey(key, "missing"), text) << key;
}

// In "plain" the self-closing element must load as a present but empty text. In "line_breaks" the
// literal CRLF and CR have already become LF, so "a\r\nb\rc" is expected as "a\nb\nc".
INSTANTIATE_TEST_SUITE_P(
    KeyValueStore, KeyValueStoreOldFileTest,
    ::testing::Values(
        OldFile{"plain",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<store>\n  <float key=\"Scale_Ratio\">0.91</float>\n"
                "  <string key=\"s\">Image_Save.png</string>\n  <string key=\"e\" />\n</store>\n",
                {{"s", "Image_Save.png"}, {"e", ""}}},
        OldFile{"escaped",
                "<store><float key=\"Scale_Ratio\">0.91</float><string key=\"n\">a &lt;b&gt; &amp; \"c\"</string>"
                "<string key=\"k&#10;2\">x&#01;y</string></store>",
                {{"n", "a <b> & \"c\""}, {"k\n2", "x\x01y"}}},
        OldFile{"line_breaks",
                "<store><float key=\"Scale_Ratio\">0.91</float><string key=\"t\">a\r\nb\rc</string></store>",
                {{"t", "a\nb\nc"}}}),
    [](const auto& info) { return std::string(info.param.what); });

// --- what a killed flush leaves behind -------------------------------------------------

TEST_F(KeyValueStoreTest, StaleTemporaryFilesAreRemovedAtStartUpAndNothingElse) {
    EXPECT_TRUE(store().setFloatForKey("kept", 2.f));
    ASSERT_TRUE(store().flush());
    restart();
    // These stand for interrupted writes: the store's file name, .tmp and one to six digits, with
    // XML that breaks off. Loading any of them would fail, so the value 2 must come from the real
    // file.
    for (const char* name : {"store.xml.tmp123456", "store.xml.tmp7", "store.xml.tmp000001"})
        dir.write(name, std::string("<store><float key=\"kept\">"));
    // Not ours: other names, more than six digits, or letters after the number.
    const std::vector<std::string> others = {"other.xml.tmp123", "store.xml.tmp1234567", "store.xml.tmp12a",
                                             "store.xml.tmp"};
    for (const auto& name : others) dir.write(name, std::string("x"));

    // The clean-up belongs to the load, so this first get is what removes the stale files.
    EXPECT_EQ(store().getFloatForKey("kept", 0.f), 2.f);
    std::vector<std::string> expected = others;
    expected.push_back(KeyValueStore::kFileName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(log.countContaining("KeyValueStore: removed 3 stale temporary files"), 1u);
}

// --- a flush killed at any moment ----------------------------------------------------------

std::string payloadFor(std::int32_t version) {
    constexpr std::size_t kPayloadBytes = 256 * 1024;
    std::string text(kPayloadBytes, 'a');
    // Fills the text with the alphabet, shifted by 7 letters per version: version 0 starts at 'a',
    // version 1 at 'h', version 2 at 'o'. Neighbouring versions therefore differ in every byte,
    // and a mixture of two is noticed.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (static_cast<std::size_t>(version) * 7 + i) % 26);
    return text;
}

/// The store as one writer version leaves it: every entry says which version it belongs to,
/// and the text is long enough that a flush takes a while to write.
void writeVersion(std::int32_t version) {
    // The three entries depend on each other, so a reader can tell whether they come from the same
    // flush. Version 3, for example, goes with a half of 1.5.
    auto& store = KeyValueStore::instance();
    EXPECT_TRUE(store.setIntegerForKey("version", version));
    EXPECT_TRUE(store.setFloatForKey("half", static_cast<float>(version) * 0.5f));
    EXPECT_TRUE(store.setStringForKey("payload", payloadFor(version)));
}

// A child process writes version after version until it is killed after a random wait. The parent
// then loads the file as the next start would and requires one complete version, never older than
// the one seen before.
TEST_F(KeyValueStoreTest, AFlushKilledAtAnyMomentLeavesTheOldOrTheNewStoreAndNoTemporaryFile) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the browser build has no processes to kill";
#endif
    constexpr int kKills = 100;
    constexpr int kLongestWaitMicroseconds = 20000;
    writeVersion(0);
    ASSERT_TRUE(store().flush());

    // The fixed seed repeats the same series of waits in each run. The exact point where a kill
    // lands still depends on the scheduler.
    std::mt19937 moments(20261224);
    std::uniform_int_distribution<int> wait(0, kLongestWaitMicroseconds);
    std::int32_t seen = 0;
    int leftovers = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: one version after the other until it is killed.
            restart();
            for (std::int32_t next = store().getIntegerForKey("version", 0) + 1;; ++next) {
                writeVersion(next);
                // _exit skips destructors and exit handlers, so the child cannot clean up or
                // report on the parent's behalf. The exit status makes WIFSIGNALED false below,
                // which turns a failed flush into a test failure.
                if (!store().flush()) ::_exit(3);
            }
        }
        ::usleep(static_cast<useconds_t>(wait(moments)));
        ::kill(child, SIGKILL);
        // Waiting for the child comes before any look at the directory, because until it is reaped
        // it might still be writing.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        // This must be counted before the next get, whose load deletes the temporary files.
        for (const auto& name : dir.entries()) leftovers += name != KeyValueStore::kFileName;
        restart();  // the next start
        const std::int32_t version = store().getIntegerForKey("version", -1);
        // An equal version is fine: the child may have been killed before its first flush took
        // effect.
        ASSERT_GE(version, seen) << "kill " << kill << ": an older store than before came back";
        EXPECT_EQ(store().getFloatForKey("half", -1.f), static_cast<float>(version) * 0.5f) << "kill " << kill;
        EXPECT_EQ(store().getStringForKey("payload"), payloadFor(version)) << "kill " << kill;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{KeyValueStore::kFileName}) << "kill " << kill;
        seen = version;
    }
    EXPECT_EQ(log.countContaining("cannot"), 0u);
    std::cout << "[ store    ] " << kKills << " kills, " << seen << " versions written, " << leftovers
              << " kills left a temporary file\n";
}

}  // namespace
