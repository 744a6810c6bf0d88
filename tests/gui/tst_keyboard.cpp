// Both windows from the keyboard: the tab order, the script switch's and the ID's
// access keys, a copy button's letter, and Alt+S and Alt+C in an edit.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "gui/FrmFill.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::DistinctProfile;
using testsupport::SetMode;

namespace {

// The message boxes the windows asked for.
QList<testsupport::Box>& g_messages = testsupport::TheSeams().boxes;

using Session = testsupport::Windows;

// Names the widget holding the keyboard focus as the expected cycles spell it. With no focus it
// returns "(none)" rather than failing, so a lost focus shows up in the compared list at the step
// where it happened.
QString FocusName() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return QStringLiteral("(none)");
    // Focus can sit on an inner child of a combo box or key sequence edit; the owner is reported
    // instead, since the cycles list the field and not its parts.
    if (qobject_cast<QComboBox*>(w->parentWidget()) ||
        qobject_cast<QKeySequenceEdit*>(w->parentWidget()))
        w = w->parentWidget();
    // QTabWidget gives its internal tab bar this fixed object name, so the bar has to be mapped to
    // the name the cycles use for the tab control.
    if (w->objectName() == QLatin1String("qt_tabwidget_tabbar"))
        return QStringLiteral("PageControl1");
    return w->objectName();
}

} // namespace

// Each test creates a Session and calls Start before it touches Form1 or Form2, then waits until
// the window under test is active, because simulated keys depend on the active window's focus and
// shortcuts.
class TestKeyboard : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    // ---- keyboard ----
    void tabOrder_data() {
        QTest::addColumn<QString>("window");
        // -1 leaves the page alone, for the windows that are not walked page by page.
        QTest::addColumn<int>("page");
        // The stops in Tab order; the first one also receives the initial focus, so it must be a
        // findable, focusable child of the window.
        QTest::addColumn<QStringList>("cycle");
        QTest::newRow("main bar") << "Form1" << -1
                                  << QStringList{"Button2",  "id",         "pd",       "Button1",
                                                 "Button6",  "Button9",    "Button7",  "Button10",
                                                 "Button8",  "Button5",    "Button14", "Button11",
                                                 "Button13", "Button16",   "Button20", "Button21",
                                                 "Button22", "Button15",   "Button31", "Button35",
                                                 "Button33", "Button36",   "Button32", "Button34",
                                                 "Button17", "inputFlagB", "ComboBox", "SpeedButton1",
                                                 "Button3",  "Button4"};
        // These buttons follow the fields on whichever page is current, so a page's cycle is the
        // tab control, that page's fields, then this tail.
        const QStringList tail{"FillButton", "Button1", "Button2"};
        QTest::newRow("全角") << "Form2" << 0
                              << QStringList{"PageControl1", "zPostNum", "zTodoufu", "zKuOrShi",
                                             "zMachi",       "zManson",  "zJyusho",  "zSeiname",
                                             "zName",        "zFullnam"} +
                                     tail;
        QTest::newRow("ふりがな") << "Form2" << 1
                                  << QStringList{"PageControl1", "fPostNum",       "fTodoufu",
                                                 "fKuOrShi",     "fMachi",         "fManson",
                                                 "fJyusho",      "fSeiname",       "fName",
                                                 "fFullnam",     "fRomajiSeiname", "fRomajiName"} +
                                         tail;
        QTest::newRow("半角ｶﾀｶﾅ") << "Form2" << 2
                                  << QStringList{"PageControl1", "kPostNum", "kTodoufu", "kMachi",
                                                 "kManson",      "kJyusho",  "kKuOrShi", "kSeiname",
                                                 "kName",        "kFullnam"} +
                                         tail;
        QTest::newRow("連絡") << "Form2" << 3
                              << QStringList{"PageControl1", "cTelnumb", "cEmain1", "cKeinumb",
                                             "cEmain2",      "cUrl",     "cOther",  "cPfile"} +
                                     tail;
        QTest::newRow("会社") << "Form2" << 4
                              << QStringList{"PageControl1", "mPanynam", "mPostnam", "mSectnam",
                                             "mEmail",       "mTelnumb", "mFaxnumb", "mUrl"} +
                                     tail;
        // The shortcut field shows on X11 only (the accessibility journey walks it there).
        QTest::newRow("入力手順") << "Editor" << -1
                                  << QStringList{"SeqList",  "NewButton", "DeleteButton", "SeqName",
                                                 "SeqSteps", "ItemBox",   "ScriptBox",    "FormBox",
                                                 "AddButton", "SaveButton", "CloseButton"};
    }
    void tabOrder() {
        QFETCH(QString, window);
        QFETCH(int, page);
        QFETCH(QStringList, cycle);
        Session s;
        s.Start();
        QWidget* w = window == QLatin1String("Form1") ? static_cast<QWidget*>(Form1)
                                                      : static_cast<QWidget*>(Form2);
        // The editor is looked up only after FillClick, as a child of Form2; w starts out as Form2
        // and is replaced here.
        if (window == QLatin1String("Editor")) {
            Form2->FillClick();
            w = Form2->findChild<TFormFill*>();
            // 名 is picked so that the script picker takes part too.
            static_cast<TFormFill*>(w)->ItemBox->setCurrentText(u"名"_qs);
        }
        if (page >= 0) Form2->PageControl1->setCurrentIndex(page);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Searched within w, not globally: names such as Button1 and Button2 occur in both forms.
        QWidget* first = w->findChild<QWidget*>(cycle.first());
        first->setFocus(Qt::TabFocusReason);
        QStringList seen{FocusName()};
        // One Tab per stop, with the focused widget read again each time because the previous Tab
        // moved it. Three stops A, B, C give the four names A, B, C, A.
        for (qsizetype i = 0; i < cycle.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << FocusName();
        }
        // Ending on the first name proves that the order wraps round; an extra, missing or swapped
        // stop makes the lists differ.
        COMPARE_TEXT(seen, cycle + QStringList{cycle.first()});
    }

    void altIClicksIdAndLeavesTheScript_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("mode");
        QTest::newRow("start") << QStringLiteral("Id(&I)") << 1;
        QTest::newRow("furigana") << QStringLiteral("Id(&I)") << 2;
        QTest::newRow("ID holding &") << QStringLiteral("a&b(&I)") << 3;
    }
    void altIClicksIdAndLeavesTheScript() {
        QFETCH(QString, caption);
        QFETCH(int, mode);
        Session s;
        s.Start();
        Form1->ShowIdCaption(caption);
        SetMode(mode);
        Form1->show();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        // Focus starts on another button, so the ID is reached by its access key and not by
        // already having the focus.
        Form1->Button2->setFocus();
        QSignalSpy idClicks(Form1->id, &QAbstractButton::clicked);
        QSignalSpy switchClicks(Form1->inputFlagB, &QAbstractButton::clicked);
        QTest::keyClick(Form1, Qt::Key_I, Qt::AltModifier);
        // wait() sees only signals emitted after it is called. That suits an access key, whose
        // click Qt animates and so delivers after keyClick has returned.
        QVERIFY(idClicks.wait(1000));
        // Alt+B: the "&b" of an ID caption is no key.
        QTest::keyClick(Form1, Qt::Key_B, Qt::AltModifier);
        // An unwanted click would also arrive late, so the counts are read only after time for it
        // has passed.
        QTest::qWait(300);
        // Still one click: Alt+B has not triggered the ID a second time.
        QCOMPARE(idClicks.count(), 1);
        QCOMPARE(switchClicks.count(), 0);
        // The spy covers clicks on the switch; this also catches a mode changed by another route.
        QCOMPARE(Form1->InputMode(), mode);
    }

    void letterAloneClicksWhileAButtonHasFocus() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form1->show();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->Button9->setFocus();
        // A marker that differs from the expected number, so text left on the clipboard earlier
        // cannot satisfy the check.
        QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
        // No modifier here: the plain letter goes to the focused button, and the telephone value
        // of DistinctProfile must reach the clipboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("03-1111-2222"));
    }

    void altSAndAltCInAnEdit() {
        Session s;
        s.Start();
        Form1->show();
        Form2->show();
        // Form2 is activated after both windows are shown, so that it, and not Form1, receives the
        // shortcuts.
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        Form2->mPanynam->setFocus();
        // No profile was written for this session; the file's absence now is what makes its later
        // existence proof that Alt+S saved.
        QVERIFY(!QFile::exists(s.Ini()));
        QTest::keyClick(Form2->mPanynam, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(QFile::exists(s.Ini()));
        COMPARE_TEXT(Form2->mPanynam->text(), QStringLiteral("会社名")); // no letter typed
        QTest::keyClick(Form2->mPanynam, Qt::Key_C, Qt::AltModifier);
        // Polled, as the window may close only after keyClick returns.
        QTRY_VERIFY(!Form2->isVisible());
        // Neither the save nor the close may have asked for a message box.
        QVERIFY(g_messages.empty());
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestKeyboard, true)

#include "tst_keyboard.moc"
