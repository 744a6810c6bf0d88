#pragma once
// Helpers of the tests of the windows: the seams pointed at records, and both windows
// made in a temporary folder of their own.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CoreSupport.h"
#include "gui/Application.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "TextCompare.h"

class QAbstractButton;

namespace testsupport {

// A message box the program asked for; the record answers each with OK, or with the next
// of the answers a test gave it.
struct Box {
    QString text, caption;
    int flags = -1;
};

// What the seams were asked for since the last Clear: message boxes, and the targets the
// opener was given instead of launching a browser or file manager.
struct Seams {
    QList<Box> boxes;
    std::vector<std::string> opened;
    QStringList openedArguments; // the same targets as xdg-open would get them
    QList<int> answers;          // the buttons the next boxes are answered with

    QStringList Texts() const;
    void Clear();
};

// The one record of the test program.
Seams& TheSeams();
// Points `app`'s message box and the opener at that record, for the test program's run.
Seams& InstallSeams(mizuka::TApplication& app);
// Puts the real message box and opener back.
void RemoveSeams(mizuka::TApplication& app);

// Both windows made afresh on the files of a temporary folder, as the program
// `<folder>/mizuka`. Closing them clears the globals Form1 and Form2; the end of the
// fixture also clears the program path and folder test it may have set.
class Windows {
public:
    Windows();
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    std::string Exe() const;
    QString Path(const QString& name) const;
    QString Ini() const { return Path(QStringLiteral("mizuka.INI")); }
    // Writes UTF-8 source text as the code-page-932 profile.
    void WriteProfile(const char* utf8) const;

    // Both windows on the program at Exe(), or at `exe` (a path elsewhere), with the rest
    // of the start done as right after the first frame (`finishStart` false: not yet).
    void Start(bool finishStart = true);
    void StartAt(const QString& exe, bool finishStart = true);
    void Stop();

    QTemporaryDir dir;
    std::unique_ptr<mizuka::TForm1> form1;
    std::unique_ptr<mizuka::TForm2> form2;
};

// A profile of distinctive values, written as code-page-932 text (UTF-8 in the source).
extern const char* const DistinctProfile;

// A copy button and script as the user knows them, for a table row or a failure: the
// button's caption and the script switch's, "都道府県 / 振り" for Button9 in script 2.
QByteArray ButtonRow(const QString& button, int mode);
inline QByteArray ButtonRow(const char* button, int mode) {
    return ButtonRow(QString::fromLatin1(button), mode);
}
// The button's caption alone: "都道府県" for Button9.
QString ButtonCaption(const QString& button);

// Switches the main bar to script `mode` (1 全角, 2 振り, 3 ｶﾀｶﾅ) with its own button.
void SetMode(int mode);
// Both windows on the distinctive profile in script `mode`; the main bar's button `name`.
QAbstractButton* StartWithButton(Windows& windows, const QString& name, int mode);
// Clicks `button` and returns the clipboard, which held "(before)".
QString ClickAndRead(QAbstractButton* button);
// The nothing-copied mark over a button, when it is shown.
bool MarkShown(QAbstractButton* button);
// Counts the system beeps from now on; Beeps() is the count since then.
void CountBeeps();
int Beeps();

// The family set on a widget for a face the layout names: the named face where it is
// installed; elsewhere its first installed stand-in, asked for by its own name (the
// test machines have the IPA faces).
QString SetFace(const QString& named);

// The base of a test class of the windows: the system beeps counted (Beeps()), and before
// each test function the message boxes forgotten and the clipboard emptied.
class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
};

// What the error box of a failed save shows after the file's path.
inline const QString CannotWriteShown = QStringLiteral(" に書き込めません.");

// Reads and writes whole files by Qt path, for the window tests.
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

} // namespace testsupport

// main for a test of the windows: the program's own application object is made first,
// as the program's main makes it; `seams` says whether the records replace the real
// message box and opener (a test of the real box says false).
#define MIZUKA_WINDOWS_TEST_MAIN(TestClass, seams)                                         \
    int main(int argc, char** argv) {                                                       \
        mizuka::TApplication app;                                                           \
        mizuka::Application = &app;                                                         \
        app.Initialize();                                                                   \
        if (seams) testsupport::InstallSeams(app);                                          \
        TestClass test;                                                                     \
        return QTest::qExec(&test, argc, argv);                                             \
    }
