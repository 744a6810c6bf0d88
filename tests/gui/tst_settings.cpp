// The settings window's edits: the composed edits, typing copied at once, and
// "ふりがなから作る" on page "半角ｶﾀｶﾅ".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "core/CodePage.h"
#include "core/IniFile.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::ClickAndRead;
using testsupport::DistinctProfile;
using testsupport::ReadAll;
using testsupport::SetMode;
using testsupport::Cp932;

namespace {

// The message boxes the windows asked for.
QList<testsupport::Box>& g_messages = testsupport::TheSeams().boxes;

using Session = testsupport::Windows;

} // namespace

class TestSettings : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    // ---- "ふりがなから作る" on page "半角ｶﾀｶﾅ" ----
    void katakanaFromFurigana() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form1->Button17->click();
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet3);
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        // The inputs cover voiced and small kana, full-width digits, dash and space, and an empty
        // edit. The other furigana edits keep the profile's values.
        Form2->fTodoufu->setText(QStringLiteral("ほっかいどう"));
        Form2->fMachi->setText(QStringLiteral("さくらまち１－２　びら"));
        Form2->fName->clear();
        // The context menu opened from the keyboard belongs to the edit with the focus.
        Form2->kMachi->setFocus();
        // The entry comes after the toolkit's own, separated from them.
        QTest::keyClick(Form2->kMachi, Qt::Key_F10, Qt::ShiftModifier);
        // The menu has to open without blocking, or the test could not go on to fetch it here. The
        // cast gives null when no popup is open or when it is no QMenu.
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        // Also makes the index size() - 2 below valid.
        QVERIFY(actions.size() > 3);
        COMPARE_TEXT(actions.last()->text(), QStringLiteral("ふりがなから作る(&F)"));
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        QVERIFY(!actions.first()->isSeparator()); // the toolkit's entries come first
        // F is the access key from the entry's "(&F)", so the command runs as a user would start
        // it.
        QTest::keyClick(menu, Qt::Key_F);
        QTRY_VERIFY(!menu->isVisible());

        const std::pair<QLineEdit*, const char*> expected[] = {
            {Form2->kPostNum, "ﾌ100"},
            {Form2->kTodoufu, "ﾎｯｶｲﾄﾞｳ"},
            {Form2->kKuOrShi, "ﾁﾖﾀﾞｸ"},
            {Form2->kMachi, "ｻｸﾗﾏﾁ1-2 ﾋﾞﾗ"},
            {Form2->kManson, "ｺｳｷｮﾊｲﾂ"},
            {Form2->kJyusho, "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ1ｺｳｷｮﾊｲﾂ"}, // from the composed furigana edit
            {Form2->kSeiname, "ﾔﾏﾀﾞ"},
            {Form2->kName, ""},
            {Form2->kFullnam, "ﾔﾏﾀﾞﾊﾅｺ"},
        };
        for (const auto& [edit, text] : expected)
            COMPARE_TEXT(edit->text(), QString::fromUtf8(text));
        // The main bar copies the new texts at once.
        SetMode(3);
        // In mode 3 this button copies the half-width prefecture, here still unsaved.
        COMPARE_TEXT(ClickAndRead(Form1->Button9), QStringLiteral("ﾎｯｶｲﾄﾞｳ"));
        // Ctrl+Z in one edit brings its text back; the others keep theirs.
        QTest::keyClick(Form2->kName, Qt::Key_Z, Qt::ControlModifier);
        // QLineEdit::setText() clears the undo history, so the fill has to replace the text as an
        // undoable edit for this to work.
        COMPARE_TEXT(Form2->kName->text(), QStringLiteral("ﾊﾅｺ"));
        COMPARE_TEXT(Form2->kTodoufu->text(), QStringLiteral("ﾎｯｶｲﾄﾞｳ"));
        // Nothing is written until a save; the save stores the new texts.
        QVERIFY(!ReadAll(s.Ini()).contains(QByteArray::fromStdString(Cp932("ﾎｯｶｲﾄﾞｳ"))));
        Form2->Button1->click();
        // The message argument may be evaluated even when the check passes, so an empty list must
        // not be indexed.
        QVERIFY2(g_messages.empty(),
                 qPrintable(g_messages.empty() ? QString() : g_messages[0].text));
        // The file is read afresh from disk, so these values come from the save and not from the
        // edits.
        TIniFile ini(NativePath(s.Ini().toStdString()));
        QCOMPARE(ini.ReadString(Cp932("ｶﾀｶﾅ"), "Todou", ""), Cp932("ﾎｯｶｲﾄﾞｳ"));
        QCOMPARE(ini.ReadString(Cp932("ｶﾀｶﾅ"), "Machi", ""), Cp932("ｻｸﾗﾏﾁ1-2 ﾋﾞﾗ"));
        // The undo came before the save, so the restored name is stored and not the empty one.
        QCOMPARE(ini.ReadString(Cp932("ｶﾀｶﾅ"), "Namem", ""), Cp932("ﾊﾅｺ"));
    }

    // The message names the furigana field the user has to change.
    void katakanaFromFuriganaRefusesWhatCannotBeStored_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::newRow("town") << "fMachi" << QStringLiteral("ふりがな / まち～");
        // The closing bracket is part of the expected text, so the label has to end there.
        QTest::newRow("full address") << "fJyusho" << QStringLiteral("ふりがな / ぜんじゅうしょ」");
        QTest::newRow("full name") << "fFullnam" << QStringLiteral("ふりがな / な　ま　え");
    }
    // One furigana edit gets an emoji, which code page 932 lacks. The command must then show a
    // single message and change no edit at all, so every text has to be checked before the first
    // is replaced.
    void katakanaFromFuriganaRefusesWhatCannotBeStored() {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form2->findChild<QLineEdit*>(edit)->setText(QStringLiteral("さくら\U0001F338まち"));
        // Called directly, without the menu, which the test above covers.
        Form2->KatakanaFromFurigana();
        QCOMPARE(g_messages.size(), qsizetype(1));
        QVERIFY2(g_messages[0].text.contains(QStringLiteral("U+1F338")),
                 qPrintable(g_messages[0].text));
        QVERIFY2(g_messages[0].text.contains(field), qPrintable(g_messages[0].text));
        // Nothing changed, also in the edits before the one refused.
        COMPARE_TEXT(Form2->kPostNum->text(), QStringLiteral("ｶ100"));
        // In every row the prefecture comes before the refused edit, so a fill that stopped
        // halfway would already have changed it.
        COMPARE_TEXT(Form2->kTodoufu->text(), QStringLiteral("ﾄｳｷｮｳﾄ"));
        COMPARE_TEXT(Form2->kMachi->text(), QStringLiteral("ﾁﾖﾀﾞ1"));
        // An empty undo history shows that the edit was not filled and then set back either.
        QVERIFY(!Form2->kMachi->isUndoAvailable());
    }

    // ---- composed edits ----
    void composedEdits_data() {
        // An empty string stands for no profile file at all.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("jyusho");
        QTest::addColumn<QString>("fullnam");
        QTest::addColumn<QString>("email");
        QTest::newRow("no profile file: the defaults joined")
            << QString() << QStringLiteral("都道府県区／市町マンション")
            << QStringLiteral("姓名名前") << QStringLiteral("E-mail1@E-mail2");
        // A key present with no value gives an empty part, whereas a missing key gives the
        // default, as in the row above. Both mail parts are empty here, which leaves just the "@"
        // between them.
        QTest::newRow("empty parts add nothing; '@' stays")
            << QStringLiteral("[全角]\r\nPostn=123\r\nTodou=\r\nKushi=\r\nMachi=\r\nMansh=\r\n"
                              "Seinm=\r\nNamem=名\r\n[連絡]\r\nEmai1=\r\nEmai2=\r\n")
            << QString() << QStringLiteral("名") << QStringLiteral("@");
    }
    void composedEdits() {
        QFETCH(QString, profile);
        QFETCH(QString, jyusho);
        QFETCH(QString, fullnam);
        QFETCH(QString, email);
        Session s;
        // Without this check an empty file would be written, which is not the case the first row
        // describes.
        if (!profile.isEmpty()) s.WriteProfile(profile.toUtf8().constData());
        s.Start();
        COMPARE_TEXT(Form2->zJyusho->text(), jyusho); // the postal code is not part of it
        COMPARE_TEXT(Form2->zFullnam->text(), fullnam);
        COMPARE_TEXT(Form2->cEmail->text(), email);
        COMPARE_TEXT(ClickAndRead(Form1->Button13), email);
    }

    // ---- the owner's romaji ----
    // An empty romaji field shows, as its placeholder, the spelling the copy menu makes of
    // the furigana beside it, and follows that furigana as it is typed.
    void romajiPlaceholderFollowsTheFurigana_data() {
        QTest::addColumn<QString>("family"); // typed furigana; null: as loaded
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("familyShown");
        QTest::addColumn<QString>("givenShown");
        QTest::newRow("as loaded") << QString() << QString() << "YAMADA"
                                   << "HANAKO";
        QTest::newRow("told by the kana") << "いのうえ"
                                          << "おおうち"
                                          << "INOUE"
                                          << "OUCHI";
        QTest::newRow("not told by the kana") << "まつうら"
                                              << "ゆうこ"
                                              << "MATSURA"
                                              << "YUKO";
        QTest::newRow("no spelling") << "山田"
                                     << ""
                                     << ""
                                     << "";
    }
    void romajiPlaceholderFollowsTheFurigana() {
        QFETCH(QString, family);
        QFETCH(QString, given);
        QFETCH(QString, familyShown);
        QFETCH(QString, givenShown);
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        if (!family.isNull()) Form2->fSeiname->setText(family);
        if (!given.isNull()) Form2->fName->setText(given);
        COMPARE_TEXT(Form2->fRomajiSeiname->placeholderText(), familyShown);
        COMPARE_TEXT(Form2->fRomajiName->placeholderText(), givenShown);
        COMPARE_TEXT(Form2->fRomajiSeiname->text(), QString()); // nothing typed, nothing saved
        COMPARE_TEXT(Form2->fRomajiName->text(), QString());
    }

    // The two fields sit in the group な　ま　え of the page ふりがな, each after its label,
    // clear of every other control of the group, and within the page.
    void romajiFieldsSitOnThePageFurigana() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet2);
        Form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        const std::pair<QLineEdit*, const char*> fields[] = {{Form2->fRomajiSeiname, "ローマ字 氏"},
                                                             {Form2->fRomajiName, "ローマ字 名"}};
        QWidget* group = Form2->GroupBox3;
        for (const auto& [edit, caption] : fields) {
            const testsupport::FailureContext at{QByteArray(caption)};
            QCOMPARE(edit->parentWidget(), group);
            const QLabel* label = nullptr;
            for (const QLabel* l : group->findChildren<QLabel*>())
                if (l->buddy() == edit) label = l;
            QVERIFY(label);
            COMPARE_TEXT(label->text(), QString::fromUtf8(caption));
            QVERIFY(label->geometry().right() < edit->geometry().left());
            QVERIFY(label->width() >= label->sizeHint().width()); // the caption is whole
        }
        const QList<QWidget*> controls = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* a : controls) {
            QVERIFY2(group->contentsRect().contains(a->geometry()), qPrintable(a->objectName()));
            for (QWidget* b : controls)
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + u' ' + b->objectName()));
        }
        QVERIFY(Form2->TabSheet2->rect().contains(group->geometry()));
    }

    // Follows the edits through typing, closing, saving and reopening. Each copy takes the edit's
    // present text, while composed edits keep what they were given at start-up until someone types
    // into them.
    void typingIsCopiedAtOnceAndNothingIsRecomposed() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form1->Button17->click();
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->PageControl1->currentWidget(), Form2->TabSheet5);
        // keyClicks() adds to the text already there, so the profile's value has to go first.
        Form2->zTodoufu->clear();
        QTest::keyClicks(Form2->zTodoufu, QStringLiteral("Osaka"));
        COMPARE_TEXT(ClickAndRead(Form1->Button9), QStringLiteral("Osaka"));

        Form2->Button2->click(); // close: only hides
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        // The window is hidden now, yet its edits remain the source of what the main bar copies.
        Form2->cEmain1->setText(QStringLiteral("taro"));
        COMPARE_TEXT(ClickAndRead(Form1->Button3), QStringLiteral("taro"));
        COMPARE_TEXT(ClickAndRead(Form1->Button9), QStringLiteral("Osaka"));
        // The compositions of start-up stay.
        COMPARE_TEXT(ClickAndRead(Form1->Button13), QStringLiteral("hanako@example.jp"));
        COMPARE_TEXT(ClickAndRead(Form1->Button6),
                     QStringLiteral("東京都千代田区千代田1-1皇居ハイツ101"));
        Form2->Button1->click(); // a save recomputes nothing either
        COMPARE_TEXT(ClickAndRead(Form1->Button13), QStringLiteral("hanako@example.jp"));

        // Typed into a composed edit: that text is copied.
        Form2->zFullnam->setText(QStringLiteral("別名"));
        COMPARE_TEXT(ClickAndRead(Form1->Button5), QStringLiteral("別名"));

        // "入力..." shows it again as it was left.
        Form2->PageControl1->setCurrentIndex(1);
        Form1->Button17->click();
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->PageControl1->currentIndex(), 1);
        COMPARE_TEXT(Form2->zTodoufu->text(), QStringLiteral("Osaka"));
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestSettings, true)

#include "tst_settings.moc"
