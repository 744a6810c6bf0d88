#include "gui/SiteList.h"

#include <algorithm>

#include <QComboBox>
#include <QListView>
#include <QTextBoundaryFinder>
#include <QAbstractListModel>

#include "text/CodePageQString.h"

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

// The list's model: the names' bytes, decoded only when a row is asked for (the rows the
// drop-down shows, the one picked), so that a long list costs neither start-up time nor
// one string per name.
class SiteModel : public QAbstractListModel {
public:
    SiteModel(TSiteNames names, TextEncoding origin, QObject* parent)
        : QAbstractListModel(parent), names_(std::move(names)), origin_(origin) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return QVariant();
        if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
        return FromText(Bytes(index.row()), origin_);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

    // The combo box looks for its text among the items whenever its edit loses the focus;
    // that search decodes through the table and skips names whose length rules them out.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        const PairTable* table = PairTable::Get();
        if (!table || (role != Qt::DisplayRole && role != Qt::EditRole) ||
            (flags != (Qt::MatchFixedString | Qt::MatchCaseSensitive) &&
             flags != (Qt::MatchExactly | Qt::MatchCaseSensitive)) ||
            start.row() < 0 ||
            value.userType() != QMetaType::QString)
            return QAbstractListModel::match(start, role, value, hits, flags);
        const QString wanted = value.toString();
        const auto size = static_cast<std::size_t>(wanted.size());
        QModelIndexList found;
        std::vector<char16_t> units;
        for (int row = start.row(); row < rowCount() && (hits < 0 || found.size() < hits); ++row) {
            const std::string_view name = Bytes(row);
            // A character that only a Unicode file holds is an escape longer than a pair
            // (UnicodeText.h); such a name takes the general decoder.
            if (origin_ != TextEncoding::Cp932 && name.find('\x85') != std::string_view::npos) {
                if (FromText(name, origin_) == wanted) found << index(row);
                continue;
            }
            // Otherwise every byte or pair of bytes decodes to one unit.
            if (size > name.size() || size < (name.size() + 1) / 2) continue;
            units.resize(name.size());
            const std::size_t n = table->Decode(name, units.data());
            if (n == size && std::equal(units.begin(), units.begin() + n, wanted.utf16()))
                found << index(row);
        }
        return found;
    }

    std::string_view Bytes(int row) const { return names_[static_cast<std::size_t>(row)]; }

private:
    TSiteNames names_;
    TextEncoding origin_;
};

} // namespace

void TSiteList::Fill(QComboBox* combo, TSiteNames names, TextEncoding origin) {
    auto* model = new SiteModel(std::move(names), origin, combo);
    model_ = model;
    combo->setModel(model); // the combo deletes the model it had made itself
    // The list lays its items out in batches, so a long list opens at once.
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setLayoutMode(QListView::Batched);
    // Setting the model selects its first item; the site text starts empty.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

std::string TSiteList::SearchText(const QComboBox* combo, std::string typed) const {
    const auto* model = static_cast<const SiteModel*>(model_.data());
    const int index = combo->currentIndex();
    if (!model || combo->model() != model || index < 0 || index >= model->rowCount())
        return typed;
    if (combo->currentText() != combo->itemText(index)) return typed;
    return std::string(model->Bytes(index));
}

// The typed text as the not-found box shows it: whole when short; otherwise its first and
// last characters with "…" between, so that a pasted page neither stalls the box's text
// layout nor makes a box taller than the screen. Cuts fall between characters as the user
// sees them, and each part holds at most two line breaks.
QString ShownInBox(const QString& text) {
    constexpr int Keep = 40; // characters at each end
    constexpr int MaxBreaks = 2;
    auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    // The finders see only a window at each end, so a long text costs what a short one does.
    const qsizetype window = qsizetype(Keep) * 8;

    const QString front = text.left(window);
    QTextBoundaryFinder head(QTextBoundaryFinder::Grapheme, front);
    qsizetype headEnd = 0;
    for (int n = 0, breaks = 0; n < Keep; ++n) {
        const qsizetype next = head.toNextBoundary();
        if (next < 0 || (isBreak(front[headEnd]) && ++breaks > MaxBreaks)) break;
        headEnd = next;
    }
    const qsizetype backStart = std::max<qsizetype>(0, text.size() - window);
    const QString back = text.mid(backStart);
    QTextBoundaryFinder tail(QTextBoundaryFinder::Grapheme, back);
    tail.toEnd();
    qsizetype tailStart = back.size();
    for (int n = 0, breaks = 0; n < Keep; ++n) {
        const qsizetype previous = tail.toPreviousBoundary();
        if (previous < 0 || (isBreak(back[previous]) && ++breaks > MaxBreaks)) break;
        tailStart = previous;
    }
    if (headEnd >= backStart + tailStart) return text;
    return front.left(headEnd) + QStringLiteral("…") + back.mid(tailStart);
}

} // namespace mizuka
