// The main bar's copy buttons: what each copies in each script, the script switch, and
// an empty item.

#include <QAbstractButton>
#include <QTest>

#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "gui/widgets/MnemonicButton.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::Beeps;
using testsupport::ButtonRow;
using testsupport::ClickAndRead;
using testsupport::MarkShown;
using testsupport::StartWithButton;

namespace {

// The message boxes the windows asked for.
QList<testsupport::Box>& g_messages = testsupport::TheSeams().boxes;

using Session = testsupport::Windows;

} // namespace

// Each test starts its own session, clicks buttons of the main bar and compares the clipboard with
// the expected text. Boxes, beeps and the mark over a button are observed through the test
// support, so a test can also prove that a click stayed silent.
class TestCopyButtons : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    // ---- copy buttons ----
    void copyButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        struct Row {
            const char* button;
            const char* texts[3];
        };
        // Texts are in mode order 1, 2, 3, hence the index mode - 1 below. Two buttons copy joined
        // values without a separator: Button6 gives the texts of Button9, Button10, Button7 and
        // Button8 in that order, and Button5 those of Button11 and Button14.
        const Row scripted[] = {
            {"Button1", {"〒100-0001", "ふ100", "ｶ100"}},
            {"Button9", {"東京都", "とうきょうと", "ﾄｳｷｮｳﾄ"}},
            {"Button10", {"千代田区", "ちよだく", "ﾁﾖﾀﾞｸ"}},
            {"Button7", {"千代田1-1", "ちよだ1", "ﾁﾖﾀﾞ1"}},
            {"Button8", {"皇居ハイツ101", "こうきょはいつ", "ｺｳｷｮﾊｲﾂ"}},
            {"Button6",
             {"東京都千代田区千代田1-1皇居ハイツ101", "とうきょうとちよだくちよだ1こうきょはいつ",
              "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ1ｺｳｷｮﾊｲﾂ"}},
            {"Button11", {"山田", "やまだ", "ﾔﾏﾀﾞ"}},
            {"Button14", {"花子", "はなこ", "ﾊﾅｺ"}},
            {"Button5", {"山田花子", "やまだはなこ", "ﾔﾏﾀﾞﾊﾅｺ"}},
        };
        for (const Row& r : scripted)
            for (int mode = 1; mode <= 3; ++mode)
                QTest::newRow(ButtonRow(r.button, mode).constData())
                    << QString::fromLatin1(r.button) << mode
                    << QString::fromUtf8(r.texts[mode - 1]);
        // These texts do not depend on the script, so modes 1 and 3 must give the same result.
        // Button13 joins the texts of Button3 and Button4 with '@'.
        const std::pair<const char*, const char*> fixed[] = {
            {"Button13", "hanako@example.jp"},
            {"Button3", "hanako"},
            {"Button4", "example.jp"},
            {"Button16", "03-1111-2222"},
            {"Button20", "090-3333-4444"},
            {"Button21", "http://hanako.example/"},
            {"Button22", "その他の値"},
            {"Button15", "山田商事"},
            {"Button31", "営業部"},
            {"Button35", "第一課"},
            {"Button33", "03-5555-6666"},
            {"Button36", "http://yamada.example/"},
            {"Button32", "03-7777-8888"},
            {"Button34", "info@yamada.example"},
        };
        for (const auto& [button, text] : fixed)
            for (int mode : {1, 3})
                QTest::newRow(ButtonRow(button, mode).constData())
                    << QString::fromLatin1(button) << mode << QString::fromUtf8(text);
    }
    void copyButtons() {
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        Session s;
        // Checked for null before use, so a wrong button name in a row fails the test instead of
        // crashing it.
        auto* b = StartWithButton(s, button, mode);
        QVERIFY(b);
        COMPARE_TEXT(ClickAndRead(b), expected);
        QCOMPARE(Form1->InputMode(), mode); // a copy leaves the script alone
        QVERIFY(!Form2->isVisible());       // the settings window was never shown
    }

    // Three clicks lead through modes 2 and 3 back to 1, and the caption names the script now in
    // use. For i = 0, 1, 2 the expected mode is 2, 3, 1.
    void scriptSwitchCycles() {
        Session s;
        s.Start();
        const char* captions[] = {"振り(&I)>>", "ｶﾀｶﾅ(&I)>>", "全角(&I)>>"};
        COMPARE_TEXT(Form1->inputFlagB->Caption(), QStringLiteral("全角(&I)>>"));
        for (int i = 0; i < 3; ++i) {
            Form1->inputFlagB->click();
            QCOMPARE(Form1->InputMode(), i == 2 ? 1 : i + 2);
            COMPARE_TEXT(Form1->inputFlagB->Caption(), QString::fromUtf8(captions[i]));
        }
    }

    void emptyEditLeavesClipboard() {
        Session s;
        // The key is present with an empty value, so the edit is expected to be empty rather than
        // to show its default.
        s.WriteProfile("[連絡]\r\nOther=\r\n");
        s.Start();
        // The beep count is a running total, so the checks below compare it with this starting
        // value.
        const int beeps = Beeps();
        COMPARE_TEXT(ClickAndRead(Form1->Button22), QStringLiteral("(before)"));
        // ... and says so at once: the mark over the button and a beep, no box.
        QVERIFY(MarkShown(Form1->Button22));
        QCOMPARE(Beeps(), beeps + 1);
        QVERIFY(g_messages.isEmpty());
        // The mark goes away by itself after a while; this waits with events running, and the
        // later checks need it gone.
        QTRY_VERIFY(!MarkShown(Form1->Button22));
        // A copy that has something to copy neither marks nor beeps.
        Form2->cOther->setText(QStringLiteral("値"));
        COMPARE_TEXT(ClickAndRead(Form1->Button22), QStringLiteral("値"));
        QVERIFY(!MarkShown(Form1->Button22));
        QCOMPARE(Beeps(), beeps + 1);
        // The ID and password buttons keep their own rules: nothing looked up, no mark.
        Form1->id->click();
        Form1->pd->click();
        // Still one beep in all: neither the successful copy nor these two clicks added any.
        QCOMPARE(Beeps(), beeps + 1);
        QVERIFY(!MarkShown(Form1->id) && !MarkShown(Form1->pd));
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestCopyButtons, true)

#include "tst_copybuttons.moc"
