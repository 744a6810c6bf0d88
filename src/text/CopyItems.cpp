#include "text/CopyItems.h"

namespace mizuka {

namespace {

int ItemOfKind(ItemKind kind) {
    for (int i = 0; i < FillItemCount; ++i)
        if (CopyItemTable[i].kind == kind) return i;
    return -1;
}

} // namespace

std::string SourceBytes(const ItemSource& source, const std::function<std::string(int row)>& part) {
    std::string bytes;
    for (int i = 0; i < 4 && source.rows[i] >= 0; ++i) {
        if (i > 0) bytes += source.separator;
        bytes += part(source.rows[i]);
    }
    return bytes;
}

CopyItem MakeCopyItem(int item, Script script,
                      const std::function<QString(int item, Script script)>& text,
                      const std::function<QString(int row)>& rowText) {
    const CopyItemRow& r = CopyItemTable[item];
    CopyItem c;
    c.kind = r.kind;
    c.script = script;
    c.text = text(item, script);
    c.reading = text(item, Script::Furigana);
    // The owner's romaji, on the furigana page beside the reading.
    if (r.romaji >= 0) c.romaji = rowText(r.romaji);
    if (r.kind == ItemKind::FullName) {
        const int family = ItemOfKind(ItemKind::Family);
        const int given = ItemOfKind(ItemKind::Given);
        c.family = text(family, script);
        c.given = text(given, script);
        c.familyReading = text(family, Script::Furigana);
        c.givenReading = text(given, Script::Furigana);
        c.familyRomaji = rowText(CopyItemTable[family].romaji);
        c.givenRomaji = rowText(CopyItemTable[given].romaji);
    }
    return c;
}

bool MenuShows(const CopyFormRow& entry, const CopyItem& item) {
    return entry.caption != nullptr && Offers(item, entry.form) &&
           (!entry.only || *entry.only == item.kind);
}

QString FormName(const CopyFormRow& entry) {
    const QString caption = QString::fromUtf16(entry.caption);
    return caption.left(caption.lastIndexOf(u"(&"));
}

QString FormName(TextForm form, ItemKind kind) {
    for (const CopyFormRow& entry : CopyFormTable)
        if (entry.caption != nullptr && entry.form == form && (!entry.only || *entry.only == kind))
            return FormName(entry);
    return {};
}

} // namespace mizuka
