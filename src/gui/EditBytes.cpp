#include "gui/EditBytes.h"

#include <limits>

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

#include "text/CodePageQString.h"

namespace mizuka {

namespace {
constexpr const char* BytesProperty = "mizukaBytes";
constexpr const char* ShownProperty = "mizukaShown";
constexpr const char* UnicodeProperty = "mizukaUnicode"; // remembered from a Unicode file

TextEncoding Origin(const QLineEdit* edit) {
    // Any Unicode encoding: what matters is that the text may hold escapes.
    return edit->property(UnicodeProperty).toBool() ? TextEncoding::Utf8Mark
                                                    : TextEncoding::Cp932;
}

void Remember(QLineEdit* edit, const std::string& bytes, const QString& shown) {
    edit->setProperty(BytesProperty,
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    edit->setProperty(ShownProperty, shown);
}
} // namespace

void SetEditBytes(QLineEdit* edit, const std::string& bytes, TextEncoding origin) {
    const QString shown = FromText(bytes, origin);
    edit->setText(shown);
    edit->setCursorPosition(0); // show the start of a long text, not its end
    edit->setProperty(UnicodeProperty, origin != TextEncoding::Cp932);
    Remember(edit, bytes, shown);
}

bool EditChanged(const QLineEdit* edit) {
    // An edit that was never loaded has no bytes property and counts as changed, so EditBytes
    // encodes its text. Its missing Unicode property reads as false, which selects code page 932.
    return !edit->property(BytesProperty).isValid() ||
           edit->text() != edit->property(ShownProperty).toString();
}

std::string EditBytes(const QLineEdit* edit, const QString& field) {
    if (!EditChanged(edit)) {
        const QByteArray b = edit->property(BytesProperty).toByteArray();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return ToText(edit->text(), Origin(edit), field);
}

QString AsStored(const QLineEdit* edit, const QString& text, const QString& field) {
    return FromText(ToText(text, Origin(edit), field), Origin(edit));
}

void KeepEditBytes(QLineEdit* edit, const std::string& bytes) {
    Remember(edit, bytes, edit->text());
}

void LetEditsHoldAnyLength(QWidget* window) {
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace mizuka
