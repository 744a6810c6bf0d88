#include "gui/desktop/CommandLineTexts.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace mizuka {

namespace {

constexpr OptionHelp Options[] = {
    {"h",
     "help",
     {nullptr, nullptr},
     {"Shows this help and ends.", "このヘルプを表示して終了します。"},
     {nullptr, nullptr}},
    {"v",
     "version",
     {nullptr, nullptr},
     {"Shows the version and ends.", "バージョンを表示して終了します。"},
     {nullptr, nullptr}},
    {nullptr,
     "fill",
     {"name", "名前"},
     {"Has the running Mizuka fill the window that has the focus with the fill sequence of "
      "that name.",
      "動いている Mizuka が、フォーカスのあるウィンドウにその名前の入力手順で入力します。"},
     {"Its items are pasted field after field, with the keys its steps name between them. "
      "Bind this command to a key in the desktop's own shortcut settings; on X11 the fill "
      "sequences' editor can also give a sequence a shortcut that the program takes itself, "
      "kept in the profile. Without a running copy, the program starts and fills the window "
      "that had the focus before its own.",
      "項目を欄から欄へ貼り付け、その間に手順の示すキーを送ります。"
      "デスクトップのショートカット設定で、このコマンドをキーに割り当ててください。"
      "X11 では、入力手順の編集画面で入力手順ごとに Mizuka 自身が受け取るショートカットも"
      "設定できます（プロファイルに保存されます）。"
      "Mizuka が動いていなければ起動して、その前にフォーカスのあったウィンドウに入力します。"}},
    {nullptr,
     "fill-next",
     {"name", "名前"},
     {"Puts the next item of the fill sequence of that name on the clipboard, one item per "
      "call, where keys cannot be sent.",
      "キーを送れない環境で、その名前の入力手順の次の項目をクリップボードに置きます"
      "（1 回に 1 項目）。"},
     {"That is a Wayland desktop without a remote-desktop portal. The program shows which "
      "item it is; paste it yourself.",
      "リモートデスクトップのポータルがない Wayland のデスクトップのためのものです。"
      "どの項目かを表示するので、貼り付けはご自分でしてください。"}},
    {nullptr,
     "install-browser-host",
     {nullptr, nullptr},
     {"Tells Chromium, Google Chrome and Firefox where the browser host beside this copy is, "
      "for this user, and ends.",
      "このコピーの隣にあるブラウザー用ホストの場所を、このユーザーの Chromium・Google Chrome・"
      "Firefox に教えて終了します。"},
     {"It writes the host's manifest into ~/.config/chromium/NativeMessagingHosts, "
      "~/.config/google-chrome/NativeMessagingHosts and ~/.mozilla/native-messaging-hosts. "
      "It is for a portable copy or one installed under ~/.local: the package installs the "
      "manifests for every user. The browser extension then fills a whole form in one action.",
      "ホストのマニフェストを ~/.config/chromium/NativeMessagingHosts、"
      "~/.config/google-chrome/NativeMessagingHosts、~/.mozilla/native-messaging-hosts に"
      "書きます。ポータブルなコピーや ~/.local に入れたコピーのためのものです"
      "（パッケージは全ユーザーの分を入れます）。"
      "これでブラウザーの拡張機能が、フォーム全体を一度に入力できるようになります。"}},
    {nullptr,
     "uninstall-browser-host",
     {nullptr, nullptr},
     {"Removes the manifests that --install-browser-host writes, and ends.",
      "--install-browser-host が書いたマニフェストを削除して終了します。"},
     {nullptr, nullptr}},
};

// The columns a character takes on a terminal: two for the wide scripts, one otherwise.
int Columns(char32_t c) {
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) ||
                   (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
                   (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
                   (c >= 0xffe0 && c <= 0xffe6)
               ? 2
               : 1;
}

// The code point that starts at `at` of valid UTF-8, and its length.
char32_t Decode(std::string_view s, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[at]);
    length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x7f >> length);
    for (std::size_t i = 1; i < length && at + i < s.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3f);
    return c;
}

std::size_t Width(std::string_view s) {
    std::size_t width = 0;
    for (std::size_t at = 0, length = 0; at < s.size(); at += length)
        width += std::size_t(Columns(Decode(s, at, length)));
    return width;
}

// Japanese signs a line may not start with.
bool NoBreakBefore(char32_t c) {
    return std::u32string_view(U"、。，．）」』】・ー").find(c) != std::u32string_view::npos;
}

// `text` folded into lines of at most `width` columns, the first after `indent` spaces
// already printed and the others after as many: at a blank, or between two wide
// characters.
std::string Fold(std::string_view text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line;
    std::size_t column = indent;
    std::size_t breakAt = std::string::npos, breakColumn = 0; // in `line`
    bool breakAtBlank = false;
    char32_t before = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length;
        const char32_t c = Decode(text, at, length);
        const int columns = Columns(c);
        if (c == U' ') {
            breakAt = line.size(), breakColumn = column, breakAtBlank = true;
        } else if ((columns == 2 || Columns(before) == 2) && before != U' ' && before != 0 &&
                   !NoBreakBefore(c)) {
            breakAt = line.size(), breakColumn = column, breakAtBlank = false;
        }
        if (column + std::size_t(columns) > width && breakAt != std::string::npos && c != U' ') {
            out += line.substr(0, breakAt) + "\n" + std::string(indent, ' ');
            line = line.substr(breakAt + (breakAtBlank ? 1 : 0));
            column = indent + (column - breakColumn) - (breakAtBlank ? 1 : 0);
            breakAt = std::string::npos;
        }
        line.append(text.substr(at, length));
        column += std::size_t(columns);
        before = c;
        at += length;
    }
    return out + line;
}

} // namespace

const Texts UsageWord = {"Usage", "使い方"};
const Texts HelpSummary = {
    "Puts your address, name, contact and company details on the clipboard with one click.\n"
    "Any other argument is ignored.",
    "住所・氏名・連絡先・会社の情報を、ワンクリックでクリップボードに置きます。\n"
    "これ以外の引数は無視します。"};
const Texts OptionsTitle = {"Options", "オプション"};

std::span<const OptionHelp> CommandLineOptions() {
    return Options;
}

TextLanguage MessageLanguage() {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    if (!locale.starts_with("ja") || (locale.size() > 2 && locale[2] != '_' && locale[2] != '.'))
        return TextLanguage::English;
    // ja_JP alone is EUC-JP: only a UTF-8 terminal shows what is printed.
    std::string codeset;
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos)
        for (const char c : locale.substr(dot + 1, locale.find('@') - dot - 1))
            if (c != '-') codeset += char(std::tolower(static_cast<unsigned char>(c)));
    return codeset == "utf8" ? TextLanguage::Japanese : TextLanguage::English;
}

const char* InMessageLanguage(const char* english, const char* japanese) {
    return MessageLanguage() == TextLanguage::Japanese ? japanese : english;
}

std::string HelpText(TextLanguage language) {
    constexpr std::size_t width = 79, column = 24;
    const std::string lead = std::string(UsageWord.In(language)) + ": mizuka [";
    std::string usage;
    std::string list;
    for (const OptionHelp& o : Options) {
        std::string names = std::string("--") + o.longName;
        if (o.argument.In(language) != nullptr)
            names += std::string(" <") + o.argument.In(language) + ">";
        usage += (&o == Options ? "" : " | ") + names;
        std::string item =
            o.shortName ? std::string("  -") + o.shortName + ", " + names : "  " + names;
        const std::size_t used = Width(item);
        item +=
            used + 2 > column ? "\n" + std::string(column, ' ') : std::string(column - used, ' ');
        list += item + Fold(o.help.In(language), column, width) + "\n";
    }
    // The options' list of the usage goes on under its first option.
    return lead + Fold(usage + "]", Width(lead), width) + "\n" + HelpSummary.In(language) + "\n\n" +
           OptionsTitle.In(language) + ":\n" + list;
}

} // namespace mizuka
