#include "core/FillSequence.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/AnsiStrings.h"
#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/FileNames.h"
#include "core/IniFile.h"
#include "core/IniSyntax.h"

namespace mizuka {

namespace {

using namespace ini;

// Position is meaning: FillStep::item holds an entry's index and BuiltInFillSequences names
// entries by number, so inserting or moving an entry affects both. The names are UTF-8 here;
// FillItems() holds the converted ones.
struct SourceItem {
    std::string_view name;
    bool scripted;
};
// The copy buttons' captions without their keys; the company's telephone and home page
// take the group's name, so that every name is one item.
constexpr SourceItem Items[FillItemCount] = {
    {"〒", true},        {"都道府県", true}, {"区・市", true},   {"町～", true},
    {"ﾏﾝｼｮﾝ名", true},   {"全住所", true},   {"氏", true},       {"名", true},
    {"名前", true},      {"Email(E)", false}, {"Email", false},  {"ﾌﾟﾛﾊﾞｲﾀﾞ", false},
    {"電話", false},     {"携帯", false},    {"URL", false},     {"その他", false},
    {"会社名", false},   {"部署名", false},  {"課名", false},    {"会社電話", false},
    {"会社URL", false},  {"FAX", false},     {"E-mail", false},
};

// Splits on a single-byte delimiter at character boundaries.
std::vector<std::string_view> Split(std::string_view s, char delimiter) {
    // There is at least one part, even for empty text, and "a,,b" gives "a", "" and "b". The parts
    // are views into `s` and last only as long as its bytes.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        if (s[i] == delimiter) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    parts.push_back(s.substr(start));
    return parts;
}

std::string Text(std::string_view utf8) {
    return Cp932Literal(utf8);
}

int IndexOf(const std::vector<std::string>& names, std::string_view wanted) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return static_cast<int>(i);
    return -1;
}

// The braced steps a sequence may hold, for the message about any other: the keys of
// FillKeys(), then the pause and the site's ID and password.
std::string BracedWords() {
    std::string words;
    for (const FillKeyRow& row : FillKeys())
        if (!row.word.empty()) words += FillKeyStep(row) + Text("、");
    return words + Text("{WAIT=ミリ秒}、{ID}、{PASS}");
}

// A braced step ({TAB}, {WAIT=500} …), or a reason in `fault`.
std::optional<FillStep> BracedStep(std::string_view word, std::string& fault) {
    const std::string upper = AnsiUpperAscii(word);
    FillStep step;
    const std::string_view inner = std::string_view(upper).substr(1, upper.size() - 2);
    const bool bang = inner.ends_with('!');
    if (const FillKeyRow* key = FillKeyNamed(bang ? inner.substr(0, inner.size() - 1) : inner);
        key != nullptr && (!bang || key->submits)) {
        step.kind = FillStep::Kind::Key;
        step.key = key->key;
        step.afterPass = bang;
    } else if (upper == "{ID}") {
        step.kind = FillStep::Kind::Id;
    } else if (upper == "{PASS}") {
        step.kind = FillStep::Kind::Pass;
    } else if (upper.starts_with("{WAIT=") && upper.size() > 7) {
        const std::string_view digits(upper.data() + 6, upper.size() - 7);
        int ms = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        if (ec != std::errc() || end != digits.data() + digits.size() || ms < 1 ||
            ms > MaxWaitMs) {
            fault = Text("待ち時間は 1 から 10000 ミリ秒です");
            return std::nullopt;
        }
        step.kind = FillStep::Kind::Wait;
        step.waitMs = ms;
    } else {
        fault = BracedWords() + Text(" のどれでもありません");
        return std::nullopt;
    }
    return step;
}

// A copy item with its script and conversion, or a reason in `fault`.
std::optional<FillStep> CopyStep(std::string_view word, const std::vector<std::string>& forms,
                                 std::string& fault) {
    const std::vector<std::string_view> parts = Split(word, ':');
    const auto& items = FillItems();
    int item = -1;
    for (int i = 0; i < FillItemCount; ++i)
        if (items[i].name == Trim(parts[0])) item = i;
    if (item < 0) {
        fault = Text("項目の名前ではありません");
        return std::nullopt;
    }
    FillStep step;
    step.kind = FillStep::Kind::Copy;
    step.item = item;
    std::size_t next = 1;
    if (items[item].scripted) {
        const int script = parts.size() > 1 ? IndexOf(ScriptNames(), Trim(parts[1])) : -1;
        if (script < 0) {
            fault = Text("この項目には字種（全角、振り、ｶﾀｶﾅ）を「:」の後に書きます");
            return std::nullopt;
        }
        step.script = Script(script + 1);
        next = 2;
    }
    if (parts.size() > next) {
        const std::string_view form = Trim(parts[next]);
        if (IndexOf(forms, form) < 0) {
            fault = Text("コピーの変換の名前ではありません");
            return std::nullopt;
        }
        step.form = std::string(form);
    }
    if (parts.size() > next + 1) {
        fault = Text("「:」が多すぎます");
        return std::nullopt;
    }
    return step;
}

std::string StepFault(std::size_t index, std::string_view word, std::string_view reason) {
    return std::to_string(index + 1) + Text(" 番目の手順「") + std::string(word) + Text("」: ") +
           std::string(reason);
}

std::string FormatStep(const FillStep& step) {
    switch (step.kind) {
    case FillStep::Kind::Copy: {
        std::string text = FillItems()[step.item].name;
        if (FillItems()[step.item].scripted) text += ":" + ScriptName(step.script);
        if (!step.form.empty()) text += ":" + step.form;
        return text;
    }
    case FillStep::Kind::Id:
        return "{ID}";
    case FillStep::Kind::Pass:
        return "{PASS}";
    case FillStep::Kind::Key:
        return FillKeyStep(FillKeyOf(step.key), step.afterPass);
    case FillStep::Kind::Wait:
        return "{WAIT=" + std::to_string(step.waitMs) + "}";
    }
    return {};
}

// A copy step of the item named by its caption, so that the built-ins follow the table.
FillStep Copy(std::string_view item, Script script = Script::Zenkaku, std::string form = {}) {
    FillStep s;
    s.kind = FillStep::Kind::Copy;
    s.item = FillItemNamed(Text(item));
    s.script = script;
    s.form = std::move(form);
    return s;
}

FillStep Step(FillStep::Kind kind, FillKey key = FillKey::Tab) {
    FillStep s;
    s.kind = kind;
    s.key = key;
    return s;
}

} // namespace

const std::vector<FillItem>& FillItems() {
    static const std::vector<FillItem> items = [] {
        std::vector<FillItem> v;
        for (const SourceItem& i : Items)
            v.push_back({Text(i.name), i.scripted});
        return v;
    }();
    return items;
}

const std::string& FillSection() {
    static const std::string name = Text("入力手順");
    return name;
}

const std::string& FillShortcutSection() {
    static const std::string name = Text("入力手順のショートカット");
    return name;
}

const std::vector<std::string>& ScriptNames() {
    static const std::vector<std::string> names = {Text("全角"), Text("振り"), Text("ｶﾀｶﾅ")};
    return names;
}

const std::string& ScriptName(Script script) {
    return ScriptNames()[std::size_t(int(script) - 1)];
}

int FillItemNamed(std::string_view name) {
    const std::vector<FillItem>& items = FillItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return int(i);
    return -1;
}

std::optional<FillSequence> ParseFillSequence(std::string_view name, std::string_view steps,
                                              const std::vector<std::string>& forms,
                                              std::string& error) {
    FillSequence sequence;
    sequence.name = std::string(name);
    if (Trim(steps).empty()) {
        error = Text("手順がありません");
        return std::nullopt;
    }
    const std::vector<std::string_view> words = Split(steps, ',');
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = Trim(words[i]);
        std::string fault;
        std::optional<FillStep> step;
        if (word.empty())
            fault = Text("空の手順です");
        else if (word.front() == '{' && word.back() == '}')
            step = BracedStep(word, fault);
        else
            step = CopyStep(word, forms, fault);
        if (step && step->kind == FillStep::Kind::Key && FillKeyOf(step->key).submits) {
            const FillKeyRow& key = FillKeyOf(step->key);
            if (i + 1 != words.size())
                fault = FillKeyStep(key) + Text(" は最後の手順にだけ書けます");
            else if (!step->afterPass && !sequence.steps.empty() &&
                     sequence.steps.back().kind == FillStep::Kind::Pass)
                fault = Text("パスワードの直後に送信するときは ") + FillKeyStep(key, true) +
                        Text(" と書きます");
        }
        if (!fault.empty()) {
            error = StepFault(i, word, fault);
            return std::nullopt;
        }
        sequence.steps.push_back(std::move(*step));
    }
    return sequence;
}

std::string FormatFillSteps(const FillSequence& sequence) {
    // A sequence without steps gives an empty line, which ReadFillSequences takes as a removed
    // sequence.
    std::string line;
    for (const FillStep& step : sequence.steps) {
        if (!line.empty()) line += ',';
        line += FormatStep(step);
    }
    return line;
}

std::string FillNameFault(std::string_view name) {
    // Must come first: the last test calls name.front(), which needs a name that is not empty.
    if (Trim(name).empty()) return Text("入力手順の名前がありません");
    if (Trim(name) != name) return Text("入力手順の名前の前後に空白は置けません");
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return Text("入力手順の名前に改行は置けません");
    // "=" and ";" are never the second byte of a character; "[" can be, but only the first
    // byte matters and that always starts one.
    if (name.find('=') != std::string_view::npos || name.front() == ';' || name.front() == '[')
        return Text("入力手順の名前に「=」は置けず、「;」や「[」で始めることもできません");
    return {};
}

std::vector<FillSequence> BuiltInFillSequences() {
    using K = FillStep::Kind;
    const FillStep tab = Step(K::Key, FillKey::Tab);
    return {
        {Text("会員登録"),
         {Copy("名前"), tab, Copy("名前", Script::Furigana, Text("全角カタカナ")), tab,
          Copy("〒", Script::Zenkaku, Text("半角")), tab, Copy("全住所"), tab, Copy("電話"), tab,
          Copy("Email(E)")},
         {}},
        {Text("ログイン"), {Step(K::Id), tab, Step(K::Pass)}, {}},
    };
}

namespace {

// Names (views into the text) equal under SameTextAscii kept once each, with an open
// addressing table by FoldedHash that is grown as they come, a fifth of it kept free: no
// node per name to allocate and free.
class TFoldedNames {
public:
    static constexpr std::size_t None = std::size_t(-1);

    // The index of the name equal to `name`, or None.
    std::size_t Find(std::string_view name) const noexcept {
        if (slots_.empty()) return None;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = Slot(name); slots_[s] != Empty; s = (s + 1) & mask)
            if (SameTextAscii(names_[slots_[s]], name)) return slots_[s];
        return None;
    }

    // Keeps `name`, at the next index, unless an equal one is kept; true when kept.
    bool Add(std::string_view name) {
        if (Find(name) != None) return false;
        if ((names_.size() + 1) * 5 > slots_.size() * 4) Grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = Slot(name);
        while (slots_[s] != Empty)
            s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(names_.size());
        names_.push_back(name);
        return true;
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;

    // The hash's high bits after one more multiplication: names that differ only in their
    // last digits ("手順1", "手順2" …) would otherwise fill neighbouring slots in runs.
    std::size_t Slot(std::string_view name) const noexcept {
        return static_cast<std::size_t>(
            (std::uint64_t(FoldedHash(name)) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void Grow() {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Empty);
        shift_ = 64;
        for (std::size_t n = slots_.size(); n > 1; n >>= 1)
            --shift_;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            std::size_t s = Slot(names_[i]);
            while (slots_[s] != Empty)
                s = (s + 1) & mask;
            slots_[s] = static_cast<std::uint32_t>(i);
        }
    }

    std::vector<std::string_view> names_;
    std::vector<std::uint32_t> slots_;
    int shift_ = 64;
};

} // namespace

FillSequences ReadFillSequences(std::string_view text, const NativePath& fileName,
                                const std::vector<std::string>& forms) {
    FillSequences result;
    // Each name is looked up in a set of the names read so far, and each shortcut in a
    // table of the section read once: the whole read stays linear in the text.
    TFoldedNames seen;
    ForEachKey(text, FillSection(), [&](const Line& l) {
        if (!seen.Add(l.name)) return true;
        const std::string_view value = DecodeValue(l.rawValue);
        if (Trim(value).empty()) return true; // a removed sequence
        std::string error;
        if (auto sequence = ParseFillSequence(l.name, value, forms, error))
            result.sequences.push_back(std::move(*sequence));
        else
            result.errors.push_back(SystemFromNative(fileName) + ": [" + FillSection() + "] " +
                                    std::string(l.name) + ": " + error);
        return true;
    });
    if (result.sequences.empty() && result.errors.empty()) {
        result.sequences = BuiltInFillSequences();
        result.builtIn = true;
    }
    TFoldedNames keys;
    std::vector<std::string_view> shortcuts; // by the index of its key
    ForEachKey(text, FillShortcutSection(), [&](const Line& l) {
        if (keys.Add(l.name)) shortcuts.push_back(DecodeValue(l.rawValue)); // the first wins
        return true;
    });
    for (FillSequence& s : result.sequences)
        if (const std::size_t i = keys.Find(s.name); i != TFoldedNames::None)
            s.shortcut = std::string(Trim(shortcuts[i]));
    return result;
}

FillSequences LoadFillSequences(const NativePath& fileName, const std::vector<std::string>& forms) {
    const TIniSnapshot ini = TIniSnapshot::Load(fileName);
    return ReadFillSequences(ini.Bytes(), fileName, forms);
}

void SaveFillSequences(const NativePath& fileName, const std::vector<FillSequence>& sequences,
                       const std::vector<std::string>& removed, unsigned newFileMode) {
    TIniUpdate update(fileName);
    const TIniSnapshot before = TIniSnapshot::Load(fileName);
    // A shortcut key is written where one is set, and emptied only where the file holds
    // one: no section of empty keys for a user who never sets one.
    const auto shortcut = [&](const std::string& name, const std::string& value) {
        const std::optional<std::string> held = before.Find(FillShortcutSection(), name);
        if (!value.empty())
            update.WriteString(FillShortcutSection(), name, value);
        else if (held && !Trim(*held).empty())
            update.WriteStringIfHeld(FillShortcutSection(), name, "", held);
    };
    for (const FillSequence& s : sequences) {
        if (const std::string fault = FillNameFault(s.name); !fault.empty())
            throw Exception::AboutFile(fileName, ": " + fault);
        update.WriteString(FillSection(), s.name, FormatFillSteps(s));
        shortcut(s.name, s.shortcut);
    }
    TFoldedNames kept; // looked up by name, so that many sequences save in linear time
    for (const FillSequence& s : sequences)
        kept.Add(s.name);
    for (const std::string& name : removed) {
        if (kept.Find(name) == TFoldedNames::None && FillNameFault(name).empty()) {
            update.WriteString(FillSection(), name, "");
            shortcut(name, "");
        }
    }
    update.Commit(static_cast<mode_t>(newFileMode));
}

} // namespace mizuka
