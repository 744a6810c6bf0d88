// The application object: the standard error box, the main-window rule, and a first
// start without any file.

#include <functional>
#include <new>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/Profile.h"
#include "gui/Application.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "gui/ProfileEdits.h"
#include "Windows.h"

using namespace mizuka;

namespace {

using testsupport::Cp932;

// Reads the next modal message box once it is up, then presses its OK button.
struct BoxReader {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
    QSize size, screen;
    bool seen = false;

    void arm() {
        QTimer::singleShot(0, [this] { poll(); });
    }
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this] { poll(); });
            return;
        }
        seen = true;
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        format = box->textFormat();
        buttons = static_cast<int>(box->buttons().size());
        size = box->frameGeometry().size();
        screen = box->screen()->availableGeometry().size();
        box->button(QMessageBox::Ok)->click();
    }
};

// An object whose event handler fails, for failures escaping outside any guard.
class FailingObject : public QObject {
public:
    std::function<void()> fail;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) fail();
        return QObject::event(e);
    }
};

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

    // Made by main, so that the toolkit's application is the program's own.
    TApplication& app_ = *Application;

private slots:

    void showExceptionAddsAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Japanese text ends after '.'")
            << "/home/u/mizuka.INI に書き込めません" << "/home/u/mizuka.INI に書き込めません.";
        QTest::newRow("already ends with '.'") << "Disk full." << "Disk full.";
        QTest::newRow("ends with '!' (sorts before '.')") << "Stop!" << "Stop!";
        QTest::newRow("ends with a letter") << "Cannot write" << "Cannot write.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("markup is text") << "<b>/tmp/a</b><br>x"
                                        << "<b>/tmp/a</b><br>x.";
    }

    void showExceptionAddsAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        BoxReader reader;
        reader.arm();
        app_.ShowException(Exception(Cp932(message)));
        QVERIFY(reader.seen);
        COMPARE_TEXT(reader.text, shown);
        COMPARE_TEXT(reader.title, app_.Title());
        QCOMPARE(reader.icon, QMessageBox::Critical);
        QCOMPARE(reader.format, Qt::PlainText);
        QCOMPARE(reader.buttons, 1);
    }

    // Whatever escapes a handler, guarded or not, is shown in the error box and the
    // program carries on.
    void escapedFailuresAreShown_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<QString>("shown");
        const std::pair<const char*, const char*> kinds[] = {
            {"Exception", "/tmp/m.INI に書き込めません."},
            {"bad_alloc", "メモリが足りないため、操作を完了できませんでした."},
            {"runtime_error", "操作を完了できませんでした: 文字コードの変換を開けません."},
            {"int", "操作を完了できませんでした."},
        };
        for (const auto& [kind, shown] : kinds)
            for (bool guarded : {true, false})
                QTest::addRow("%s, %s", kind, guarded ? "Guard" : "event handler")
                    << kind << guarded << QString::fromUtf8(shown);
    }
    void escapedFailuresAreShown() {
        QFETCH(QString, kind);
        QFETCH(bool, guarded);
        QFETCH(QString, shown);
        const auto fail = [kind] {
            if (kind == "Exception")
                throw Exception(Cp932(QStringLiteral("/tmp/m.INI に書き込めません")));
            if (kind == "bad_alloc") throw std::bad_alloc();
            if (kind == "runtime_error") throw std::runtime_error("文字コードの変換を開けません");
            throw 1;
        };
        BoxReader reader;
        reader.arm();
        if (guarded) {
            app_.Guard(fail);
        } else {
            FailingObject target;
            target.fail = fail;
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&target, &event);
        }
        QVERIFY(reader.seen);
        COMPARE_TEXT(reader.text, shown);
        QCOMPARE(reader.icon, QMessageBox::Critical);
    }

    void titleIsTheExecutableName() {
        app_.SetExeNameForTesting(NativePath("/opt/tools/Mizuka.bin"));
        COMPARE_TEXT(app_.Title(), QStringLiteral("Mizuka"));
        app_.SetExeNameForTesting(NativePath("/opt/tools/mizuka"));
        COMPARE_TEXT(app_.Title(), QStringLiteral("mizuka"));
        app_.SetExeNameForTesting({});
    }

    // The not-found box shows the combo text as it is, markup included.
    void messageBoxHasNoIconAndOneButton_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty combo text") << QStringLiteral("ごめん []は\n見つかりませんでしたわ");
        QTest::newRow("markup in the combo text")
            << QStringLiteral("ごめん [<b>bold</b><br>x]は\n見つかりませんでしたわ");
    }
    void messageBoxHasNoIconAndOneButton() {
        QFETCH(QString, text);
        BoxReader reader;
        reader.arm();
        QCOMPARE(app_.MessageBox(text, QStringLiteral("確認"), MB_OK), 1);
        QVERIFY(reader.seen);
        COMPARE_TEXT(reader.text, text);
        QCOMPARE(reader.format, Qt::PlainText);
        COMPARE_TEXT(reader.title, QStringLiteral("確認"));
        QCOMPARE(reader.icon, QMessageBox::NoIcon);
        QCOMPARE(reader.buttons, 1);
    }

    // The real not-found box of a lookup of a pasted page fits the screen, whatever the
    // text's characters.
    void notFoundBoxFitsTheScreen_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII without a space") << QString(32767, u'x');
        QTest::newRow("kanji") << QString(32767, u'漢');
        QTest::newRow("words") << QStringLiteral("word ").repeated(6553);
        QTest::newRow("line breaks") << QStringLiteral("a\n").repeated(16383);
    }
    void notFoundBoxFitsTheScreen() {
        QFETCH(QString, text);
        testsupport::Windows windows;
        windows.WriteProfile("[連絡]\r\nPfile=\r\n"); // password.dat beside the program
        testsupport::WriteAll(windows.Path(QStringLiteral("password.dat")), "[site]\r\n");
        windows.Start();
        windows.form1->ComboBox->setEditText(text);
        BoxReader reader;
        reader.arm();
        windows.form1->Button2->click();
        QVERIFY(reader.seen);
        QVERIFY2(reader.size.width() <= reader.screen.width() &&
                     reader.size.height() <= reader.screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(reader.size.width()).arg(reader.size.height())
                                .arg(reader.screen.width()).arg(reader.screen.height())));
        QVERIFY(reader.text.contains(QStringLiteral("…")));
    }

    // No profile and no password file: every edit shows its default, the site list is
    // empty, and neither starting nor ending creates a file.
    void firstStartReadsDefaultsAndWritesNothing() {
        testsupport::Windows windows;
        windows.Start();
        {
            TForm1& form1 = *windows.form1;
            TForm2& form2 = *windows.form2;
            QCOMPARE(form1.InputMode(), 1);
            QCOMPARE(form1.ComboBox->count(), 0);
            COMPARE_TEXT(form1.ComboBox->currentText(), QString());
            QVERIFY(!form2.isVisible());
            // Each row's settings edit, in table order.
            const char* const edits[ProfileRowCount] = {
                "zPostNum",    "zTodoufu", "zKuOrShi", "zMachi",   "zManson",  "zSeiname",
                "zName",       "fPostNum", "fTodoufu", "fKuOrShi", "fMachi",   "fManson",
                "fSeiname",    "fName",    "kPostNum", "kTodoufu", "kKuOrShi", "kMachi",
                "kManson",     "kSeiname", "kName",    "cTelnumb", "cKeinumb", "cEmain1",
                "cEmain2",     "cUrl",     "cOther",   "cPfile",   "mPanynam", "mPostnam",
                "mSectnam",    "mTelnumb", "mFaxnumb", "mEmail",   "mUrl",     "fRomajiSeiname",
                "fRomajiName",
            };
            const auto& table = ProfileTable();
            for (int row = 0; row < ProfileRowCount; ++row) {
                const QLineEdit* edit = form2.*ProfileEdits[row];
                COMPARE_TEXT(edit->objectName(), QString::fromLatin1(edits[row]));
                COMPARE_TEXT(edit->text(), testsupport::Unicode(table[row].defaultValue));
            }
            COMPARE_TEXT(form2.zJyusho->text(), QStringLiteral("都道府県区／市町マンション"));
            COMPARE_TEXT(form2.zFullnam->text(), QStringLiteral("姓名名前"));
            COMPARE_TEXT(form2.cEmail->text(), QStringLiteral("E-mail1@E-mail2"));
            COMPARE_TEXT(form2.cPfile->text(), QStringLiteral("Pfile"));
        }
        windows.Stop();
        COMPARE_TEXT(QDir(windows.dir.path())
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
    }
};

// The real message box: these tests read it.
MIZUKA_WINDOWS_TEST_MAIN(TestApplication, false)

#include "tst_application.moc"
