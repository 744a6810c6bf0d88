// Site area of the main bar: lookup, ID and password copies, opening the site.

#include <algorithm>
#include <malloc.h>

#include <QComboBox>
#include <QStringList>

#include "core/AnsiStrings.h"
#include "core/PassFile.h"
#include "core/UnicodeText.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/desktop/Clipboard.h"
#include "gui/desktop/Opener.h"
#include "gui/FrmMizuka.h"

namespace mizuka {

namespace {

// The combo box's text as code-page-932 bytes, taken unchanged. A character that the
// code page cannot hold is replaced by a line feed: no site name holds one (a line feed
// ends an INI line), so such a character matches nothing and no match can span it.
std::string Cp932SearchText(const QString& text) {
    std::string bytes;
    if (TryToCp932(text, bytes))
        return bytes;
    bytes.clear();
    const QList<uint> codePoints = text.toUcs4();
    for (uint cp : codePoints) {
        const char32_t c = static_cast<char32_t>(cp);
        std::string one;
        if (TryToCp932(QString::fromUcs4(&c, 1), one))
            bytes += one;
        else
            bytes += '\n';
    }
    return bytes;
}

// The text as a Unicode password file's names hold it (characters the code page lacks,
// or only approximates, as escapes).
std::string UnicodeSearchText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToText(std::string_view(utf8.constData(), utf8.size()));
}

// What the ID button shows for a caption: only the caption's last "&" marks its key
// (the I of "(&I)"); every other "&" belongs to the ID and is shown as it is.
QString DisplayedIdCaption(const QString& caption) {
    const qsizetype last = caption.lastIndexOf(QLatin1Char('&'));
    if (last < 0)
        return caption;
    QString shown = caption.left(last);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return shown + caption.mid(last);
}

} // namespace


void TForm1::SetIdCaption(const std::string& caption, TextEncoding origin) {
    FIdCaption = caption;
    FIdOrigin = origin;
    ShowIdCaption(DisplayedIdCaption(FromText(caption, origin)));
}

void TForm1::LookupSite() {
    // A lookup's buffers are large and short-lived (pieces of the file, its names, the
    // index of a pasted page); what they took goes back to the system afterwards instead
    // of staying with the program for its whole run.
    struct ReturnFreedMemory {
        ~ReturnFreedMemory() { malloc_trim(0); }
    } returnFreedMemory;
    const QString comboText = ComboBox->currentText();
    // A name picked from the list, and not edited since, is searched with its own bytes.
    const std::string typed = Cp932SearchText(comboText);
    const std::string text = FSites.SearchText(ComboBox, typed);
    const std::string unicodeText = text == typed ? UnicodeSearchText(comboText) : std::string();

    const auto file = std::make_unique<passFile>(FContact.Pfile, FLocation.folder);
    const std::string site = file->findSite(text, unicodeText);
    FLastLookup = {true, !site.empty(), comboText, {}, {}, {}, file->Encoding()};
    if (!site.empty()) {
        FSiteFound = true;
        const std::string siteId = file->readId(site);
        FLastLookup.site = site;
        FLastLookup.id = siteId;
        FLastLookup.password = file->readPd(site);
        if (!siteId.empty())
            SetIdCaption(siteId + "(&I)", file->Encoding());
        std::string password = file->readPd(site);
        if (!password.empty()) {
            FSitePassword = std::move(password);
            FPasswordOrigin = file->Encoding();
        }
        FSiteOther = file->readOther(site);
        FOtherOrigin = file->Encoding();
        return;
    }

    FSiteOther.clear();
    // "ごめん [" text "]は" LF "見つかりませんでしたわ", captioned "確認".
    const QString message = QStringLiteral("ごめん [") + ShownInBox(comboText) +
                            QStringLiteral("]は\n見つかりませんでしたわ");
    Application->MessageBox(message, QStringLiteral("確認"), MB_OK);
}

QString TForm1::SiteText() const {
    return ComboBox->currentText();
}

void TForm1::Button2Click() {
    Application->Guard([this] { LookupSite(); });
}

void TForm1::idClick() {
    const int pos = LastDelimiter("(", FIdCaption);
    if (pos == 0)
        return;
    // Straight onto the clipboard, never through the hidden edit Edit1: an edit announces
    // every change of its text to all assistive-technology listeners.
    mizuka::CopyText(FromText(std::string_view(FIdCaption).substr(0, pos - 1), FIdOrigin));
}

void TForm1::pdClick() {
    if (FSitePassword.empty())
        return;
    CopySecretText(FromText(FSitePassword, FPasswordOrigin));
}

void TForm1::SpeedButton1Click() {
    Application->Guard([this] {
        LookupSite();
        if (!FSiteOther.empty())
            OpenWithDesktop(this, FSiteOther, FOtherOrigin);
    });
}

} // namespace mizuka
