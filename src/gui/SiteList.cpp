#include "SiteList.h"

#include <QComboBox>
#include <QListView>
#include <QStringListModel>

#include "GuiText.h"

namespace mizuka {

namespace {

// All names decoded at once: a section name never holds a line feed and no character
// of the code page ends in one, so the joined text splits back into the names exactly.
// Should the split ever disagree, each name is decoded on its own.
QStringList Decode(const std::string& joined, std::size_t count) {
    QStringList items = FromCp932(joined).split(QLatin1Char('\n'));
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
