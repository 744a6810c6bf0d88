#include "browser/ProfileItems.h"

#include "core/FillSequence.h"
#include "text/CodePageQString.h"
#include "text/CopyItems.h"

namespace mizuka {

TProfileItems::TProfileItems(const Profile& profile, const ProfileFile& file)
    : rows_(ProfileRowCount), encoding_(file.encoding) {
    for (int r = 0; r < ProfileRowCount; ++r)
        if (file.held[std::size_t(r)]) rows_[std::size_t(r)] = ProfileValue(profile, r);
}

QString TProfileItems::Row(int row) const {
    return row < 0 ? QString() : FromText(rows_[std::size_t(row)], encoding_);
}

QString TProfileItems::Text(int item, Script script) const {
    // Joined as bytes, then decoded: as the settings window composes its joined edits.
    return FromText(SourceBytes(SourceOf(item, script),
                                [this](int row) { return rows_[std::size_t(row)]; }),
                    encoding_);
}

CopyItem TProfileItems::Item(int item, Script script) const {
    if (!FillItems()[std::size_t(item)].scripted) script = Script::Zenkaku;
    return MakeCopyItem(
        item, script, [this](int i, Script s) { return Text(i, s); },
        [this](int row) { return Row(row); });
}

QString TProfileItems::Value(int item, Script script, TextForm form) const {
    if (item < 0 || item >= FillItemCount) return {};
    return Convert(Item(item, script), form);
}

QString TProfileItems::Caption(int item, Script script, TextForm form) {
    const FillItem& named = FillItems()[std::size_t(item)];
    QString caption = FromCp932(named.name);
    if (named.scripted && script != Script::Zenkaku) caption += u' ' + FromCp932(ScriptName(script));
    const QString formName = FormName(form, CopyItemTable[item].kind);
    if (!formName.isEmpty()) caption += u' ' + formName;
    return caption;
}

namespace {

// Blanks and widths aside: ＴＯＫＹＯ and TOKYO, 東京 都 and 東京都 are one text.
QString Plain(const QString& text) {
    QString folded = text.normalized(QString::NormalizationForm_KC);
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}

QString WithoutPrefectureSuffix(const QString& name) {
    if (name.size() > 2 && (name.endsWith(u'都') || name.endsWith(u'府') || name.endsWith(u'県')))
        return name.chopped(1);
    return name;
}

} // namespace

std::optional<FieldOption> OptionFor(const std::vector<FieldOption>& options, const QString& value,
                                     int item) {
    const QString wanted = Plain(value);
    if (wanted.isEmpty()) return std::nullopt;
    for (const FieldOption& o : options)
        if (Plain(o.text) == wanted) return o;
    if (item != copyitem::Todoufu) return std::nullopt;
    // One side without its suffix, never both: 京都 is a prefecture's name, not 京.
    for (const FieldOption& o : options) {
        const QString text = Plain(o.text);
        if (WithoutPrefectureSuffix(wanted) == text || WithoutPrefectureSuffix(text) == wanted)
            return o;
    }
    return std::nullopt;
}

} // namespace mizuka
