// Writes a manual page from its template, with the synopsis and the options made from the
// table that --help prints (CommandLineTexts.h), so that the page and --help cannot drift:
//
//     mizuka_manpage en|ja TEMPLATE OUTPUT
//
// The template's lines ".\" mizuka-synopsis…" and ".\" mizuka-options…" are replaced. In
// the Japanese page every line gets a break point (\:) between two wide characters where
// Japanese may break: troff breaks lines only at blanks, and a paragraph without one
// would run off the page with a warning.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gui/desktop/CommandLineTexts.h"

using namespace mizuka;

namespace {

// Text as roff reads it: a backslash escaped, and a hyphen that starts a word (an option)
// as the minus sign; an English sentence per input line, a Japanese paragraph on one.
std::string Roff(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-')) {
            out += "\\-";
        } else if (c == ' ' && i > 0 && text[i - 1] == '.') {
            out += '\n';
        } else {
            out += c;
        }
        // A line must not start with a control character.
        if (out.back() == '\n' && i + 1 < text.size() &&
            (text[i + 1] == '.' || text[i + 1] == '\''))
            out += "\\&";
    }
    return out;
}

// Whether the UTF-8 character at `at` is wide (kana, kanji, full-width signs), and its length.
bool Wide(std::string_view s, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[at]);
    length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    if (length != 3 || at + 2 >= s.size()) return false;
    const char32_t c =
        char32_t(b & 0x0f) << 12 | char32_t(s[at + 1] & 0x3f) << 6 | char32_t(s[at + 2] & 0x3f);
    // Half-width katakana are no wide characters, but a word of them breaks as kana do.
    return (c >= 0x3000 && c <= 0x9fff) || (c >= 0xff01 && c <= 0xff9f);
}

// Signs a Japanese line may not start with, and those it may not end with.
bool NoBreakBefore(std::string_view c) {
    for (const std::string_view sign :
         {"、", "。", "）", "」", "・", "ー", "ｰ",  "ﾞ",  "ﾟ",  "ｯ",  "ｧ",  "ｨ",  "ｩ",
          "ｪ",  "ｫ",  "ｬ",  "ｭ",  "ｮ",  "っ", "ゃ", "ゅ", "ょ", "ッ", "ャ", "ュ", "ョ"})
        if (c == sign) return true;
    return false;
}
bool NoBreakAfter(std::string_view c) {
    return c == "（" || c == "「";
}

std::string BreakPoints(std::string_view line) {
    if (line.starts_with(".\\\"")) return std::string(line);
    std::string out;
    std::string_view before;
    bool beforeWide = false;
    for (std::size_t at = 0, length = 0; at < line.size(); at += length) {
        const bool wide = Wide(line, at, length);
        const std::string_view c = line.substr(at, length);
        if (wide && beforeWide && !NoBreakBefore(c) && !NoBreakAfter(before)) out += "\\:";
        out += c;
        before = c;
        beforeWide = wide;
    }
    return out;
}

std::string Dashes(std::string_view name) {
    std::string out;
    for (const char c : name)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

std::string Synopsis(TextLanguage language) {
    std::string line = "\\fBmizuka\\fR [";
    bool first = true;
    for (const OptionHelp& o : CommandLineOptions()) {
        line += (first ? "" : " | ") + std::string("\\fB\\-\\-") + Dashes(o.longName) + "\\fR";
        if (const char* argument = o.argument.In(language))
            line += std::string(" \\fI") + argument + "\\fR";
        first = false;
    }
    return line + "]\n";
}

std::string Options(TextLanguage language) {
    std::string out;
    for (const OptionHelp& o : CommandLineOptions()) {
        out += ".TP\n";
        const std::string name = "\\-\\-" + Dashes(o.longName);
        if (const char* argument = o.argument.In(language))
            out += ".BI " + name + " \" " + argument + "\"\n";
        else if (o.shortName != nullptr)
            out += ".BR \\-" + std::string(o.shortName) + " \", \" " + name + "\n";
        else
            out += ".B " + name + "\n";
        out += Roff(o.help.In(language)) + "\n";
        if (const char* more = o.more.In(language)) out += Roff(more) + "\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string_view(argv[1]) != "en" && std::string_view(argv[1]) != "ja")) {
        std::cerr << "usage: mizuka_manpage en|ja TEMPLATE OUTPUT\n";
        return 2;
    }
    const TextLanguage language =
        std::string_view(argv[1]) == "ja" ? TextLanguage::Japanese : TextLanguage::English;
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << argv[2] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream page;
    int replaced = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".\\\" mizuka-synopsis")) {
            page << Synopsis(language);
            ++replaced;
        } else if (line.starts_with(".\\\" mizuka-options")) {
            page << Options(language);
            ++replaced;
        } else {
            page << line << '\n';
        }
    }
    if (replaced != 2) {
        std::cerr << argv[2] << ": the lines for the synopsis and the options are not both there\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    if (language == TextLanguage::Japanese) {
        std::istringstream in(page.str());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        page.str({});
        // Two lines of text that end and start in Japanese are one run: no blank between.
        const auto text = [](const std::string& l) {
            return !l.empty() && l[0] != '.' && l[0] != '\'';
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t length = 0, last = lines[i].size();
            while (last > 0 && (static_cast<unsigned char>(lines[i][last - 1]) & 0xc0) == 0x80)
                --last;
            const bool joined = i + 1 < lines.size() && text(lines[i]) && text(lines[i + 1]) &&
                                last > 0 && Wide(lines[i], last - 1, length) &&
                                Wide(lines[i + 1], 0, length);
            page << BreakPoints(lines[i]) << (joined ? "\\c\n" : "\n");
        }
    }
    out << page.str();
    if (!out.flush()) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
