#include "SiteList.h"

#include <QComboBox>
#include <QListView>
#include <QStringListModel>

#include "GuiText.h"

namespace mizuka {

namespace {

// Decoding of many names at the speed of a table look-up. The table is filled by the
// program's own decoder, FromCp932, from every single byte and every pair of bytes, so it
// gives what that decoder gives as long as no character is longer than two bytes: a pair
// that decodes to one UTF-16 unit is a character, anything else decodes its first byte
// alone (a lone lead byte gives U+FFFD) and goes on at the next one.
class PairTable {
public:
    static const PairTable* Get() {
        static const PairTable table;
        return table.ok_ ? &table : nullptr;
    }

    // Decodes `bytes` into `out`, which has room for one unit per byte; returns the
    // number of units written.
    std::size_t Decode(std::string_view bytes, char16_t* out) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        char16_t* const start = out;
        for (std::size_t i = 0; i < n;) {
            if (p[i] >= 0x80 && i + 1 < n) {
                const char16_t c = pairs_[(p[i] - 0x80) * 256 + p[i + 1]];
                if (c != 0) {
                    *out++ = c;
                    i += 2;
                    continue;
                }
            }
            *out++ = singles_[p[i]];
            ++i;
        }
        return static_cast<std::size_t>(out - start);
    }

private:
    PairTable() : pairs_(128 * 256, 0) {
        std::string all;
        for (int b = 0; b < 256; ++b)
            if (b != '\n') (all += static_cast<char>(b)) += '\n';
        const QStringList singles = FromCp932(all).split(QLatin1Char('\n'));
        if (singles.size() != 256) return;
        for (int b = 0, k = 0; b < 256; ++b) {
            if (b == '\n') {
                singles_[b] = u'\n';
                continue;
            }
            const QString& one = singles[k++];
            if (one.size() != 1) return; // a byte alone is always one character
            singles_[b] = one[0].unicode();
        }
        all.clear();
        for (int b = 0x80; b < 256; ++b)
            for (int t = 0; t < 256; ++t)
                if (t != '\n') {
                    all += static_cast<char>(b);
                    all += static_cast<char>(t);
                    all += '\n';
                }
        const QStringList pairs = FromCp932(all).split(QLatin1Char('\n'));
        if (pairs.size() != 128 * 255 + 1) return;
        int k = 0;
        for (int b = 0x80; b < 256; ++b)
            for (int t = 0; t < 256; ++t) {
                if (t == '\n') continue;
                const QString& two = pairs[k++];
                if (two.size() == 1 && two[0] != QChar(0xFFFD))
                    pairs_[(b - 0x80) * 256 + t] = two[0].unicode();
            }
        ok_ = true;
    }

    std::vector<char16_t> pairs_; // 0: not one character
    char16_t singles_[256] = {};
    bool ok_ = false;
};

// Below this size one pass of the general decoder is cheaper than filling the table.
constexpr std::size_t TableFrom = 64 * 1024;

// All names decoded at once: a section name never holds a line feed and no character
// of the code page ends in one, so the joined text splits back into the names exactly.
// Should the split ever disagree, each name is decoded on its own.
QStringList Decode(const std::string& joined, std::size_t count) {
    QStringList items;
    if (const PairTable* table = joined.size() >= TableFrom ? PairTable::Get() : nullptr) {
        items.reserve(static_cast<qsizetype>(count));
        std::vector<char16_t> units;
        std::size_t from = 0;
        for (std::size_t end; (end = joined.find('\n', from)) != std::string::npos;
             from = end + 1) {
            const std::string_view name = std::string_view(joined).substr(from, end - from);
            // A character that only a Unicode file holds is an escape longer than a pair
            // (UnicodeText.h); such a name takes the general decoder.
            if (name.find('\x85') != std::string_view::npos) {
                items << FromCp932(name);
                continue;
            }
            if (units.size() < name.size()) units.resize(name.size());
            const std::size_t n = table->Decode(name, units.data());
            items << QString(reinterpret_cast<const QChar*>(units.data()),
                             static_cast<qsizetype>(n));
        }
        return items;
    }
    items = FromCp932(joined).split(QLatin1Char('\n'));
    if (!items.isEmpty()) items.removeLast(); // after the last line feed
    if (static_cast<std::size_t>(items.size()) == count) return items;
    items.clear();
    std::size_t from = 0;
    for (std::size_t end; (end = joined.find('\n', from)) != std::string::npos; from = end + 1)
        items << FromCp932(std::string_view(joined).substr(from, end - from));
    return items;
}

} // namespace

void TSiteList::Fill(QComboBox* combo, const std::vector<std::string>& names) {
    bytes_.clear();
    starts_.clear();
    std::size_t size = 0;
    for (const std::string& name : names)
        size += name.size() + 1;
    bytes_.reserve(size);
    starts_.reserve(names.size());
    for (const std::string& name : names) {
        starts_.push_back(bytes_.size());
        bytes_ += name;
        bytes_ += '\n';
    }
    // A plain string list model holds many names in far less memory than the combo's own
    // item model, and the list lays its items out in batches, so a long list opens at once.
    auto* model = new QStringListModel(Decode(bytes_, names.size()), combo);
    combo->setModel(model); // the combo deletes the model it had made itself
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setLayoutMode(QListView::Batched);
    // Setting the model selects its first item; the site text starts empty.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

std::string TSiteList::SearchText(const QComboBox* combo, std::string typed) const {
    const int index = combo->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= starts_.size()) return typed;
    if (combo->currentText() != combo->itemText(index)) return typed;
    const std::size_t from = starts_[static_cast<std::size_t>(index)];
    const std::size_t end = bytes_.find('\n', from);
    return bytes_.substr(from, end - from);
}

} // namespace mizuka
