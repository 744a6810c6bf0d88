#pragma once
// The command line's texts in English and Japanese: one table of the options that --help
// prints and that both manual pages list (data/MakeManPage.cpp writes their synopsis and
// options from it at build time), so that the three cannot say different things; and the
// choice of language for what the command line prints. Plain C++, no Qt: the page maker
// is built from this file alone.

#include <span>
#include <string>

namespace mizuka {

enum class TextLanguage { English, Japanese };

// A text in each language, indexed by TextLanguage. English is plain ASCII.
struct Texts {
    const char* text[2];
    const char* In(TextLanguage language) const { return text[int(language)]; }
};

struct OptionHelp {
    const char* shortName; // "h" for -h, or nullptr
    const char* longName;  // "help" for --help
    Texts argument;        // the value's name, or nullptrs for none
    Texts help;            // one sentence: --help and the pages
    Texts more;            // what the pages add after it, or nullptrs
};

std::span<const OptionHelp> CommandLineOptions();

// What --help prints after the options' list's heading, and the heading itself.
extern const Texts UsageWord;    // "Usage"
extern const Texts HelpSummary;  // what the program does, and that other arguments are ignored
extern const Texts OptionsTitle; // "Options"

// Japanese when the locale that chooses messages (LC_ALL, else LC_MESSAGES, else LANG) is
// a Japanese one in UTF-8; English otherwise, so that a C or POSIX locale gets ASCII.
TextLanguage MessageLanguage();
// The text of `english` and `japanese` that MessageLanguage chooses.
const char* InMessageLanguage(const char* english, const char* japanese);

// The whole of --help in `language`, as UTF-8, lines folded to 79 columns (a wide
// character counting two).
std::string HelpText(TextLanguage language);

} // namespace mizuka
