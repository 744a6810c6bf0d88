#include "EditBytes.h"

#include <limits>

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

#include "GuiText.h"

namespace mizuka {

namespace {
constexpr const char* BytesProperty = "mizukaBytes";
constexpr const char* ShownProperty = "mizukaShown";
} // namespace

void SetEditBytes(QLineEdit* edit, const std::string& bytes) {
    const QString shown = FromCp932(bytes);
    edit->setText(shown);
    edit->setCursorPosition(0); // show the start of a long text, not its end
    edit->setProperty(BytesProperty,
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    edit->setProperty(ShownProperty, shown);
}

std::string EditBytes(const QLineEdit* edit, const QString& field) {
    const QVariant bytes = edit->property(BytesProperty);
    if (bytes.isValid() && edit->text() == edit->property(ShownProperty).toString()) {
        const QByteArray b = bytes.toByteArray();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return ToCp932(edit->text(), field);
}

void LetEditsHoldAnyLength(QWidget* window) {
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace mizuka
