/*
 * Feeds small XML property lists to the parser and checks the values that come out, or the single
 * log line that stands in for them when the input is refused. The fixture swaps the log sink for
 * one that collects lines, so a test can assert both the result and how much was logged. Base64
 * decoding, which data elements need, is also tested directly and needs no fixture.
 */
#include "engine/PropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using engine::PlistValue;
using engine::PropertyList;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Wraps a body in the usual header and root element. The text before the body is 163 characters
// long, and the truncated case relies on that: its cut at 185 keeps 22 characters of the body and
// ends inside the opening real tag. Changing the header means moving that cut.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>";
}

class PropertyListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = engine::setLogSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    // The collecting sink points at this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { engine::setLogSink(m_previous); }

    std::vector<std::string> m_lines;
    engine::LogSink m_previous;
};

TEST_F(PropertyListTest, ReadsEveryValueKindInsideADictionary) {
    const auto v = PropertyList::parse(bytesOf(plist(R"(<dict>
        <key>i</key><integer>-42</integer>
        <key>r</key><real>2.5</real>
        <key>s</key><string>star.png</string>
        <key>n</key><string> 7.25 </string>
        <key>t</key><true/>
        <key>f</key><false/>
        <key>d</key><data>AAEC/w==</data>
        <key>a</key><array><integer>1</integer><dict><key>x</key><real>3</real></dict></array>
        <key>i</key><integer>5</integer>
    </dict>)")),
                                       "kinds.plist");
    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(v->isDict());
    EXPECT_EQ(v->find("i")->type(), PlistValue::Type::Integer);
    EXPECT_EQ(v->find("i")->toNumber(), 5.0) << "a repeated key keeps the last value";
    EXPECT_EQ(v->find("r")->toNumber(), 2.5);
    EXPECT_EQ(v->find("s")->text(), "star.png");
    // Text converts to a number only if it reads as one: star.png gives no value, while 7.25 with
    // spaces around it does.
    EXPECT_FALSE(v->find("s")->toNumber().has_value());
    EXPECT_EQ(v->find("n")->toNumber(), 7.25);
    EXPECT_EQ(v->find("t")->toNumber(), 1.0);
    EXPECT_EQ(v->find("f")->toNumber(), 0.0);
    // AAEC decodes to 0, 1, 2 and the padded group /w== to the single byte 255.
    EXPECT_EQ(v->find("d")->bytes(), (std::vector<std::uint8_t>{0, 1, 2, 255}));
    const PlistValue* a = v->find("a");
    ASSERT_TRUE(a && a->isArray());
    ASSERT_EQ(a->items().size(), 2u);
    EXPECT_EQ(a->items()[1].find("x")->toNumber(), 3.0);
    EXPECT_EQ(v->find("missing"), nullptr);
    EXPECT_EQ(a->find("x"), nullptr) << "lookup in an array finds nothing";
    EXPECT_EQ(v->keys().front(), "i");
    // Keys and items of a dictionary match in number even after a repeated key.
    EXPECT_EQ(v->keys().size(), v->items().size());
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(PropertyListTest, MalformedInputGivesNothingAndOneLogLine) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not xml", "this is not xml at all <<<"},
        {"truncated", plist("<dict><key>a</key><real>1</real></dict>").substr(0, 185)},
        {"wrong root", "<?xml version=\"1.0\"?><html><dict/></html>"},
        {"empty plist", plist("")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><real>1</real></dict>")},
        {"bad real", plist("<dict><key>a</key><real>fast</real></dict>")},
        {"fractional integer", plist("<dict><key>a</key><integer>1.5</integer></dict>")},
        {"unknown element", plist("<dict><key>a</key><colour>red</colour></dict>")},
        {"bad data", plist("<dict><key>a</key><data>!!!</data></dict>")},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the count of one belongs to this input alone.
        m_lines.clear();
        EXPECT_FALSE(PropertyList::parse(bytesOf(c.text), c.name).has_value()) << c.name;
        ASSERT_EQ(m_lines.size(), 1u) << c.name;
        EXPECT_NE(m_lines[0].find("plist:"), std::string::npos) << m_lines[0];
        EXPECT_NE(m_lines[0].find(c.name), std::string::npos) << "the line names the source: " << m_lines[0];
    }
}

TEST_F(PropertyListTest, DeepNestingIsRefusedNotRecursedForever) {
    std::string body;
    // The tags balance, so it is the depth that gets refused and not the syntax. One line for 500
    // levels also shows that the error is not reported again by each enclosing array.
    for (int i = 0; i < 500; ++i) body += "<array>";
    for (int i = 0; i < 500; ++i) body += "</array>";
    EXPECT_FALSE(PropertyList::parse(bytesOf(plist(body)), "deep").has_value());
    EXPECT_EQ(m_lines.size(), 1u);
}

TEST_F(PropertyListTest, MissingFileIsLoggedOncePerName) {
    // The path may have been reported earlier in the process; the reset makes the first load log
    // and the second stay silent.
    engine::resetLogOnce();
    EXPECT_FALSE(PropertyList::load("/nonexistent/dir/none.plist").has_value());
    EXPECT_FALSE(PropertyList::load("/nonexistent/dir/none.plist").has_value());
    EXPECT_EQ(m_lines.size(), 1u);
}

TEST(PropertyListBase64, DecodesWithAndWithoutPaddingAndWhitespace) {
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"TQ==", "M"},
        {"TWE=", "Ma"},
        {"TWFu", "Man"},
        {"TWE", "Ma"},
        {"SGVs\n bG8s\tIHdv cmxk", "Hello, world"},
    };
    for (const auto& c : cases) {
        const auto out = PropertyList::decodeBase64(c.text);
        // Separates a refused input from one that decodes to nothing, which is a valid empty
        // result.
        ASSERT_TRUE(out.has_value()) << c.text;
        EXPECT_EQ(std::string(out->begin(), out->end()), c.expected) << c.text;
    }
    // A character outside the alphabet refuses the whole text, whereas white space is skipped.
    EXPECT_FALSE(PropertyList::decodeBase64("TW*u").has_value());
    EXPECT_FALSE(PropertyList::decodeBase64("TQ==TQ==").has_value()) << "nothing may follow the padding";
}

}  // namespace
