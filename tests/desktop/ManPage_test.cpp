// The tavolin(6) manual page is made from the --help text at build time: every
// option --help lists must be in the page with the same words, and must be an
// option the runner really accepts.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "Options.h"
#include "RunnerProcess.h"

namespace {

using runnertest::readText;
using runnertest::splitLines;

struct HelpEntry {
    std::string name;  // "--seed"
    std::string arg;   // "N", or "" for a flag
    std::string text;  // the first line of its description
};

std::vector<HelpEntry> helpOptions() {
    std::vector<HelpEntry> entries;
    const std::regex entry(R"(^  (--[a-z-]+)( [A-Za-z]+)?  +(\S.*)$)");
    for (const std::string& line : splitLines(desktop::usageText())) {
        std::smatch m;
        if (std::regex_match(line, m, entry))
            entries.push_back({m[1], m[2].length() ? m[2].str().substr(1) : "", m[3]});
    }
    return entries;
}

std::string unescapeRoff(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\-", "-"},
                                   {"\\e", "\\"},
                                   {"\\&", ""},
                                   {"\\fB", ""},
                                   {"\\fI", ""},
                                   {"\\fR", ""}}) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

/// The page's entries: the term line after each .TP ("--seed N") and the line after it.
std::map<std::string, std::string> manEntries(const std::string& page) {
    std::map<std::string, std::string> entries;
    const std::vector<std::string> lines = splitLines(page);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == ".TP") entries[unescapeRoff(lines[i + 1])] = unescapeRoff(lines[i + 2]);
    return entries;
}

TEST(ManPage, HasEveryHelpOptionWithTheSameWords) {
    const std::string page = readText(TAVOLIN_MAN_PAGE);
    ASSERT_FALSE(page.empty()) << "no manual page at " << TAVOLIN_MAN_PAGE;
    EXPECT_EQ(page.rfind(".TH TAVOLIN 6 ", 0), 0u);
    const auto help = helpOptions();
    ASSERT_GE(help.size(), 15u) << desktop::usageText();
    const auto entries = manEntries(page);
    for (const HelpEntry& e : help) {
        const std::string term = e.arg.empty() ? e.name : e.name + " " + e.arg;
        const auto it = entries.find(term);
        ASSERT_NE(it, entries.end()) << term << " is not in the manual page";
        EXPECT_EQ(it->second, e.text) << term;
    }
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH \"OPTIONS\"", ".SH \"FILES\""})
        EXPECT_NE(page.find(section), std::string::npos) << section;
}

TEST(ManPage, ListsOnlyOptionsTheRunnerAccepts) {
    for (const HelpEntry& e : helpOptions()) {
        std::vector<std::string> args = {e.name};
        // A value of the right shape for each argument name the text uses.
        static const std::map<std::string, std::string> samples = {
            {"N", "7"}, {"WxH", "320x480"}, {"PERCENT", "10"}, {"NAME", "HelloWorld"}, {"ID", "UA-1"}};
        if (!e.arg.empty()) args.push_back(samples.count(e.arg) ? samples.at(e.arg) : "/tmp/x");
        if (e.name != "--tour" && e.name != "--script") args.push_back("--tour");
        const auto parsed = desktop::parseOptions(args);
        const auto* error = std::get_if<desktop::OptionError>(&parsed);
        EXPECT_EQ(error, nullptr) << e.name << ": " << (error ? error->message : "");
    }
}

}  // namespace
