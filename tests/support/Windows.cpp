#include "Windows.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <utility>

#include "gui/desktop/Opener.h"
#include "gui/NothingCopied.h"

using namespace mizuka;

namespace testsupport {

QStringList Seams::Texts() const {
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    return texts;
}

void Seams::Clear() {
    boxes.clear();
    opened.clear();
    openedArguments.clear();
    answers.clear();
}

Seams& TheSeams() {
    static Seams seams;
    return seams;
}

Seams& InstallSeams(TApplication& app) {
    Seams& seams = TheSeams();
    app.SetMessageBoxHook([&seams](const QString& text, const QString& caption, int flags) {
        seams.boxes.append({text, caption, flags});
        return seams.answers.isEmpty() ? 1 : seams.answers.takeFirst();
    });
    SetOpenerHook([&seams](QWidget*, const std::string& target, const QString& argument) {
        seams.opened.push_back(target);
        seams.openedArguments << argument;
    });
    return seams;
}

void RemoveSeams(TApplication& app) {
    app.SetMessageBoxHook({});
    SetOpenerHook({});
}

Windows::Windows() {
    Application->SetExeNameForTesting(NativePath(Exe()));
}

// The windows go first, while the program path they were started with is still set. The temporary
// folder goes last, as the member `dir` is destroyed after this body.
Windows::~Windows() {
    Stop();
    Application->SetExeNameForTesting({});
    Application->SetFolderTestForTesting({});
}

std::string Windows::Exe() const {
    return dir.path().toStdString() + "/mizuka";
}

QString Windows::Path(const QString& name) const {
    return dir.filePath(name);
}

void Windows::WriteProfile(const char* utf8) const {
    WriteAll(Ini(), Qb(Cp932(utf8)));
}

void Windows::Start(bool finishStart) {
    StartAt(QString::fromStdString(Exe()), finishStart);
}

// Old windows are closed before the path changes, so two sets never exist together. Form1 is set
// before TForm2 is made, and FinishStart runs only when both globals point at the new forms.
void Windows::StartAt(const QString& exe, bool finishStart) {
    Stop();
    Application->SetExeNameForTesting(NativePath(QFile::encodeName(exe).toStdString()));
    form1 = std::make_unique<TForm1>(Application);
    Form1 = form1.get();
    form2 = std::make_unique<TForm2>(Application);
    Form2 = form2.get();
    if (finishStart) form1->FinishStart();
}

// Takes the forms down in the reverse order of their making. Without windows the resets do
// nothing, so StartAt and the destructor call it unconditionally.
void Windows::Stop() {
    form2.reset();
    form1.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

const char* const DistinctProfile =
    "[全角]\r\nPostn=〒100-0001\r\nTodou=東京都\r\nKushi=千代田区\r\n"
    "Machi=千代田1-1\r\nMansh=皇居ハイツ101\r\nSeinm=山田\r\nNamem=花子\r\n"
    "[ふりがな]\r\nPostn=ふ100\r\nTodou=とうきょうと\r\nKushi=ちよだく\r\n"
    "Machi=ちよだ1\r\nMansh=こうきょはいつ\r\nSeinm=やまだ\r\nNamem=はなこ\r\n"
    "[ｶﾀｶﾅ]\r\nPostn=ｶ100\r\nTodou=ﾄｳｷｮｳﾄ\r\nKushi=ﾁﾖﾀﾞｸ\r\n"
    "Machi=ﾁﾖﾀﾞ1\r\nMansh=ｺｳｷｮﾊｲﾂ\r\nSeinm=ﾔﾏﾀﾞ\r\nNamem=ﾊﾅｺ\r\n"
    "[連絡]\r\nTelpo=03-1111-2222\r\nKeipo=090-3333-4444\r\n"
    "Emai1=hanako\r\nEmai2=example.jp\r\nUrl11=http://hanako.example/\r\n"
    "Other=その他の値\r\nPfile=pw.dat\r\n"
    "[会社]\r\nPanynam=山田商事\r\nPostnam=営業部\r\nSectnam=第一課\r\n"
    "Telnumb=03-5555-6666\r\nFaxnumb=03-7777-8888\r\n"
    "Email7=info@yamada.example\r\nUrl777=http://yamada.example/\r\n";

QString ButtonCaption(const QString& button) {
    // The captions on the bar; the company's phone and URL are named as the company's.
    static const std::pair<const char*, const char*> captions[] = {
        {"Button1", "〒"},        {"Button9", "都道府県"},  {"Button10", "区・市"},
        {"Button7", "町～"},      {"Button8", "ﾏﾝｼｮﾝ名"},   {"Button6", "全住所"},
        {"Button11", "氏"},       {"Button14", "名"},       {"Button5", "名前"},
        {"Button13", "Email(E)"}, {"Button3", "Email"},     {"Button4", "ﾌﾟﾛﾊﾞｲﾀﾞ"},
        {"Button16", "電話"},     {"Button20", "携帯"},     {"Button21", "URL"},
        {"Button22", "その他"},   {"Button15", "会社名"},   {"Button31", "部署名"},
        {"Button35", "課名"},     {"Button33", "会社電話"}, {"Button36", "会社URL"},
        {"Button32", "FAX"},      {"Button34", "E-mail"},
    };
    for (const auto& [name, caption] : captions)
        if (button == QLatin1String(name)) return QString::fromUtf8(caption);
    // A button without an entry is shown by its object name, so its row can still be told apart.
    return button;
}

QByteArray ButtonRow(const QString& button, int mode) {
    const char* const scripts[] = {"全角", "振り", "ｶﾀｶﾅ"};
    // `mode` must be 1 to 3, as it indexes the three names from zero: 2 picks 振り.
    return (ButtonCaption(button) + QStringLiteral(" / ") + QString::fromUtf8(scripts[mode - 1]))
        .toUtf8();
}

// Clicks until the window itself reports the mode, from whatever mode it is in. A mode that the
// switch does not reach would keep this looping.
void SetMode(int mode) {
    while (Form1->InputMode() != mode)
        Form1->inputFlagB->click();
}

QAbstractButton* StartWithButton(Windows& windows, const QString& name, int mode) {
    windows.WriteProfile(DistinctProfile);
    windows.Start();
    SetMode(mode);
    // Null when no button has that name. The button belongs to the window, so the pointer is good
    // only until the next Start or Stop.
    return Form1->findChild<QAbstractButton*>(name);
}

QString ClickAndRead(QAbstractButton* button) {
    // The marker tells a click that copied nothing, which leaves "(before)", from one that copied
    // an empty text.
    QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
    button->click();
    return QGuiApplication::clipboard()->text();
}

bool MarkShown(QAbstractButton* button) {
    auto* mark = button->findChild<QWidget*>(QStringLiteral("nothingCopied"));
    // isHidden looks at the mark's own state, whereas isVisible would be false for any mark in a
    // window that is not shown.
    return mark != nullptr && !mark->isHidden(); // the windows themselves are not shown
}

namespace {
int g_beeps = 0;
}

void CountBeeps() {
    g_beeps = 0;
    SetBeepHook([] { ++g_beeps; });
}

int Beeps() {
    return g_beeps;
}

// Runs once for the class, so the count adds up over its test functions unless one calls
// CountBeeps again.
void WindowsTest::initTestCase() {
    CountBeeps();
}

// Only the boxes are emptied here; the opened targets and their arguments stay in the record until
// Clear.
void WindowsTest::init() {
    TheSeams().boxes.clear();
    QGuiApplication::clipboard()->clear();
}

QString SetFace(const QString& named) {
    if (QFontDatabase::hasFamily(named)) return named;
    // The full-width Ｐ in a face name selects the proportional face; a missing face without it
    // gets IPAGothic.
    return QString::fromLatin1(named.contains(QStringLiteral("Ｐ")) ? "IPAPGothic" : "IPAGothic");
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check leaves only this helper: the test is marked as failed, but the caller runs on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace testsupport
