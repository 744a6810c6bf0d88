// Saving the settings window: the first save, long values, a failing save, what another
// program saved meanwhile, text the profile cannot store, and the profile's encoding.

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/UnicodeText.h"
#include "gui/Application.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::ClickAndRead;
using testsupport::DistinctProfile;
using testsupport::ReadAll;
using testsupport::WriteAll;
using testsupport::Cp932;

Q_DECLARE_METATYPE(mizuka::TextEncoding)

namespace {

// The message boxes the windows asked for.
QList<testsupport::Box>& g_messages = testsupport::TheSeams().boxes;

using Session = testsupport::Windows;

} // namespace

class TestSaving : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    // ---- saving ----
    void firstSaveWritesAllKeys() {
        Session s;
        s.Start();
        Form2->cTelnumb->clear(); // an emptied edit writes "key="
        Form2->cOther->setText(QStringLiteral("  blanks kept  "));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        const QByteArray file = ReadAll(s.Ini());
        TIniFile ini(NativePath(s.Ini().toStdString()));
        std::vector<std::string> sections;
        ini.ReadSections(sections);
        QCOMPARE(sections.size(), std::size_t(5));
        QCOMPARE(file.count("\r\n") - 5, 35); // five section lines and 35 keys
        QVERIFY(file.contains(QByteArray::fromStdString(Cp932("[連絡]\r\nTelpo=\r\n"))));
        QCOMPARE(ini.ReadString(Cp932("連絡"), "Telpo", "default"), std::string());

        // After a restart every value reads back as typed, blanks included.
        s.Start();
        COMPARE_TEXT(Form2->cTelnumb->text(), QString());
        COMPARE_TEXT(Form2->cOther->text(), QStringLiteral("  blanks kept  "));
        COMPARE_TEXT(Form2->zPostNum->text(), QStringLiteral("郵便番号"));
        COMPARE_TEXT(Form2->kPostNum->text(), QStringLiteral("ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ"));
    }

    // A value longer than an edit's default limit of 32 767 characters is shown, copied
    // and saved whole, in every edit.
    void longValuesStayWhole() {
        Session s;
        const QByteArray other = QByteArray(39996, 'x') + Cp932("末尾").c_str(); // 40 000 bytes
        QByteArray file = QByteArray::fromStdString(Cp932(DistinctProfile));
        file.replace(Cp932("Other=その他の値").c_str(), "Other=" + other);
        WriteAll(s.Ini(), file);
        s.Start();
        const QString text = QString(39996, QLatin1Char('x')) + QStringLiteral("末尾");
        COMPARE_TEXT(Form2->cOther->text(), text);
        COMPARE_TEXT(ClickAndRead(Form1->Button22), text);
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        QCOMPARE(ReadAll(s.Ini()), file);
        // Pasted or typed at that length into any edit, also a composed one.
        for (QLineEdit* edit : Form2->findChildren<QLineEdit*>()) {
            edit->setText(text);
            QVERIFY2(edit->text() == text, qPrintable(edit->objectName()));
        }
        COMPARE_TEXT(ClickAndRead(Form1->Button6), text);
        // The romaji fields hold letters only: a long name of them.
        const QString letters(40000, QLatin1Char('X'));
        Form2->fRomajiSeiname->setText(letters);
        Form2->fRomajiName->setText(letters);
        Form2->Button1->click();
        QVERIFY2(g_messages.empty(), qPrintable(testsupport::TheSeams().Texts().join('\n')));
        s.Start();
        COMPARE_TEXT(Form2->mUrl->text(), text);
        COMPARE_TEXT(Form2->fRomajiName->text(), letters);
    }

    void failingSaveShowsTheErrorAndCarriesOn() {
        Session s;
        s.Start();
        QVERIFY(QDir(s.dir.path()).mkdir(QStringLiteral("mizuka.INI"))); // a folder in its place
        Form2->zName->setText(QStringLiteral("typed"));
        Form2->Button1->click();
        QCOMPARE(g_messages.size(), qsizetype(1));
        QVERIFY(g_messages[0].text.contains(testsupport::CannotWriteShown));
        QVERIFY(g_messages[0].text.contains(s.Ini()));
        QCOMPARE(g_messages[0].flags, MB_OK | MB_ICONERROR);
        QVERIFY(QFileInfo(s.Ini()).isDir());
        COMPARE_TEXT(Form2->zName->text(), QStringLiteral("typed"));
    }

    // A save writes the values typed since the load or the last save; a value another
    // program (a second copy, an editor) saved meanwhile stays, unless it was typed here.
    void saveKeepsWhatAnotherProgramSaved_data() {
        QTest::addColumn<QString>("before");  // the profile at the start
        QTest::addColumn<QString>("outside"); // what the other program leaves
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        const QString p = QString::fromUtf8(DistinctProfile);
        const auto with = [](QString t, const char* from, const char* to) {
            return t.replace(QString::fromUtf8(from), QString::fromUtf8(to));
        };
        const QString second = with(p, "Panynam=山田商事", "Panynam=Second Co");
        QTest::newRow("another value saved outside stays")
            << p << second << "mPostnam" << "Dept One"
            << with(second, "Postnam=営業部", "Postnam=Dept One");
        QTest::newRow("the value typed here wins over the one saved outside")
            << p << second << "mPanynam" << "Mine" << with(p, "Panynam=山田商事", "Panynam=Mine");
        const QString removed = with(p, "Sectnam=第一課\r\n", "");
        QTest::newRow("a key removed outside stays removed")
            << p << removed << "mPostnam" << "Dept One"
            << with(removed, "Postnam=営業部", "Postnam=Dept One");
        const QString noFax = with(p, "Faxnumb=03-7777-8888\r\n", "");
        QTest::newRow("a key added outside stays")
            << noFax << p << "mPostnam" << "Dept One"
            << with(p, "Postnam=営業部", "Postnam=Dept One");
        QTest::newRow("nothing saved outside: a missing key is added, as by every save")
            << noFax << noFax << "mPostnam" << "Dept One"
            << with(noFax, "Postnam=営業部", "Postnam=Dept One") + QStringLiteral("Faxnumb=FAX\r\n");
        // The romaji fields, empty and without keys at the start.
        const QString romaji = p + QStringLiteral("[ローマ字]\r\nSeinm=OUTSIDE\r\n");
        QTest::newRow("romaji saved outside stays") << p << romaji << "fRomajiName" << "yuko"
                                                    << romaji + QStringLiteral("Namem=YUKO\r\n");
        QTest::newRow("the romaji typed here wins")
            << p << romaji << "fRomajiSeiname" << "Mine" << with(romaji, "OUTSIDE", "MINE");
    }
    void saveKeepsWhatAnotherProgramSaved() {
        QFETCH(QString, before);
        QFETCH(QString, outside);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Session s;
        WriteAll(s.Ini(), testsupport::Cp932Bytes(before));
        s.Start();
        WriteAll(s.Ini(), testsupport::Cp932Bytes(outside));
        Form2->findChild<QLineEdit*>(edit)->setText(typed);
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        COMPARE_TEXT(testsupport::Unicode(testsupport::Bytes(ReadAll(s.Ini()))), after);
        // A second save, of another value, keeps the outside change too.
        Form2->mEmail->setText(QStringLiteral("x@y"));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        after.replace(QStringLiteral("Email7=info@yamada.example"), QStringLiteral("Email7=x@y"));
        COMPARE_TEXT(testsupport::Unicode(testsupport::Bytes(ReadAll(s.Ini()))), after);
    }

    // A value that cannot be stored as typed refuses the whole save, naming the field as
    // the user sees it and the reason.
    void unstorableTextRefusesTheSave_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString noCode =
            QStringLiteral("「連絡 / 電話番号」の文字 %1 はシフトJISで保存できません");
        const QString lineBreak =
            QStringLiteral("「連絡 / 電話番号」の値に改行を含めることはできません");
        QTest::newRow("emoji") << QStringLiteral("03-\U0001F600") << noCode.arg("U+1F600");
        QTest::newRow("accent") << QStringLiteral("café") << noCode.arg("U+00E9");
        // Held by the code page only as bytes that read back as another character.
        QTest::newRow("yen sign") << QStringLiteral("¥1,000") << noCode.arg("U+00A5");
        QTest::newRow("overline") << QStringLiteral("a‾") << noCode.arg("U+203E");
        QTest::newRow("line feed") << QStringLiteral("03\n[x]") << lineBreak;
        QTest::newRow("carriage return") << QStringLiteral("03\rTelpo=1") << lineBreak;
    }
    void unstorableTextRefusesTheSave() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Session s;
        s.WriteProfile(DistinctProfile);
        const QByteArray before = ReadAll(s.Ini());
        s.Start();
        Form2->zPostNum->setText(QStringLiteral("999")); // an earlier row, also not written
        Form2->cTelnumb->setText(text);
        Form2->Button1->click();
        QCOMPARE(g_messages.size(), qsizetype(1));
        QVERIFY2(g_messages[0].text.contains(message), qPrintable(g_messages[0].text));
        QCOMPARE(ReadAll(s.Ini()), before);
        COMPARE_TEXT(Form2->cTelnumb->text(), text);
    }

    // A romaji field holds a passport spelling: ASCII letters, blanks, "-" and "'"; anything
    // else refuses the save, naming the field and the character.
    void romajiRefusesAllButLetters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("hiragana") << QStringLiteral("まつうら") << "U+307E";
        QTest::newRow("accent") << QStringLiteral("José") << "U+00E9";
        QTest::newRow("digit") << QStringLiteral("MATSUURA2") << "U+0032";
        QTest::newRow("full stop") << QStringLiteral("A.B") << "U+002E";
        QTest::newRow("full-width letters") << QStringLiteral("ＭＡＴＳＵ") << "U+FF2D";
        QTest::newRow("emoji") << QStringLiteral("A\U0001F600") << "U+1F600";
    }
    void romajiRefusesAllButLetters() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        Session s;
        s.WriteProfile(DistinctProfile);
        const QByteArray before = ReadAll(s.Ini());
        s.Start();
        Form2->zPostNum->setText(QStringLiteral("999")); // an earlier row, also not written
        Form2->fRomajiSeiname->setText(text);
        Form2->Button1->click();
        QCOMPARE(g_messages.size(), qsizetype(1));
        const QString message =
            QStringLiteral("「ふりがな / ローマ字 氏」の文字 %1 はローマ字に使えません").arg(code);
        QVERIFY2(g_messages[0].text.contains(message), qPrintable(g_messages[0].text));
        QCOMPARE(ReadAll(s.Ini()), before);
        COMPARE_TEXT(Form2->fRomajiSeiname->text(), text);
    }

    // What a save stores of a romaji field, which then shows it: capitals, no outer blanks.
    void romajiIsStoredInCapitals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("small letters") << QStringLiteral("matsuura") << QStringLiteral("MATSUURA");
        QTest::newRow("signs and blanks")
            << QStringLiteral(" O'Neil-smith ") << QStringLiteral("O'NEIL-SMITH");
        QTest::newRow("inner blanks") << QStringLiteral("van der Berg")
                                      << QStringLiteral("VAN DER BERG");
    }
    void romajiIsStoredInCapitals() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form2->fRomajiName->setText(typed);
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        QVERIFY(ReadAll(s.Ini()).endsWith(
            testsupport::Cp932Bytes(QStringLiteral("[ローマ字]\r\nNamem=%1\r\n").arg(stored))));
        COMPARE_TEXT(Form2->fRomajiName->text(), stored);
        s.Start();
        COMPARE_TEXT(Form2->fRomajiName->text(), stored);
    }

    // The JIS forms input methods type are saved as the code page's twin of the same glyph.
    void jisFormsAreSavedAsTheirTwins() {
        Session s;
        s.Start();
        Form2->cOther->setText(QStringLiteral(u"\u301C\u2016\u2212\u00A2\u00A3\u00AC\u2014"));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        QVERIFY(ReadAll(s.Ini()).contains("\r\nOther=\x81\x60\x81\x61\x81\x7C\x81\x91\x81\x92"
                                          "\x81\xCA\x81\x5C\r\n"));
        s.Start();
        COMPARE_TEXT(Form2->cOther->text(), QStringLiteral(u"～∥－￠￡￢―"));
    }

    void unchangedEditsGiveBackTheirBytes() {
        Session s;
        // Bytes that do not survive a trip through Unicode: an NEC duplicate code, the
        // user-defined area, an invalid pair and a lone lead byte; also quoted blanks.
        QByteArray file = QByteArray::fromStdString(Cp932(DistinctProfile));
        file.replace("Todou=", "; comment kept\r\nTodou=\xED\x40\xF0\x40|");
        file.replace("Other=", "Other=\x81\x20\x80|");
        file.replace("Url777=", "Url777=\"  x  \"");
        file.replace("Namem=", "Namem=\x82");
        // Rows 85 and 86, empty in the code page, in the shape of a Unicode file's escape
        // of "A" (Shift_JIS-2004 files hold such bytes): code-page bytes all the same.
        const QByteArray rows85 = "\x85\x40\x86\x40\x86\x82";
        file.replace("Kushi=", "Kushi=" + rows85);
        WriteAll(s.Ini(), file);
        s.Start();
        const QString shown = testsupport::Unicode(testsupport::Bytes(rows85) + Cp932("千代田区"));
        COMPARE_TEXT(Form2->zKuOrShi->text(), shown);
        QVERIFY(!shown.contains(QLatin1Char('A')));
        COMPARE_TEXT(ClickAndRead(Form1->Button10), shown);
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        QCOMPARE(ReadAll(s.Ini()), file);
        // A changed edit is encoded from its text, the others keep their bytes.
        Form2->cUrl->setText(QStringLiteral("new"));
        Form2->Button1->click();
        QByteArray expected = file;
        expected.replace("Url11=http://hanako.example/", "Url11=new");
        QCOMPARE(ReadAll(s.Ini()), expected);
        // Edited, those bytes are what the edit shows, which the code page cannot store.
        Form2->zKuOrShi->setText(shown + QStringLiteral("1"));
        Form2->Button1->click();
        QCOMPARE(g_messages.size(), qsizetype(1));
        QVERIFY2(g_messages[0].text.contains(QStringLiteral("U+FFFD")),
                 qPrintable(g_messages[0].text));
        QCOMPARE(ReadAll(s.Ini()), expected);
    }

    // A profile saved as UTF-16 by Notepad, holding a character code page 932 lacks:
    // shown and copied as it is, saved back in UTF-16 touching only the changed line.
    void unicodeProfileShownAndSavedInItsEncoding() {
        Session s;
        QString text = QString::fromUtf8(DistinctProfile);
        text.replace(QStringLiteral("Namem=花子"), QStringLiteral("Namem=Zoé😀"));
        const auto utf16 = [](const QString& t) {
            QByteArray b("\xFF\xFE");
            for (QChar c : t)
                b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
            return b;
        };
        WriteAll(s.Ini(), utf16(text));
        s.Start();
        COMPARE_TEXT(Form2->zName->text(), QStringLiteral("Zoé😀"));
        COMPARE_TEXT(Form2->zFullnam->text(), QStringLiteral("山田Zoé😀"));
        COMPARE_TEXT(ClickAndRead(Form1->findChild<QAbstractButton*>(QStringLiteral("Button14"))),
                     QStringLiteral("Zoé😀"));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        QCOMPARE(ReadAll(s.Ini()), utf16(text));
        Form2->cTelnumb->setText(QStringLiteral("090"));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        text.replace(QStringLiteral("Telpo=03-1111-2222"), QStringLiteral("Telpo=090"));
        QCOMPARE(ReadAll(s.Ini()), utf16(text));
        // Typed anew, the character is stored in the file's own encoding.
        Form2->zName->setText(QStringLiteral("Zoé"));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        text.replace(QStringLiteral("Namem=Zoé😀"), QStringLiteral("Namem=Zoé"));
        QCOMPARE(ReadAll(s.Ini()), utf16(text));
    }

    // In a profile with a byte-order mark, a changed value is stored in that encoding as
    // typed: neither refused for lacking a code-page form nor turned into a JIS twin.
    void typedTextStoredInTheProfilesEncoding_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line"); // the line it was, then the line it becomes
        const std::pair<const char*, TextEncoding> encodings[] = {
            {"UTF-16 LE", TextEncoding::Utf16Le},
            {"UTF-16 BE", TextEncoding::Utf16Be},
            {"UTF-8 mark", TextEncoding::Utf8Mark}};
        for (const auto& [name, e] : encodings) {
            QTest::addRow("%s: accent kept, text appended", name)
                << e << "mPanynam" << QStringLiteral("Café Mizuka 2")
                << QStringLiteral("Panynam=Café Mizuka\nPanynam=Café Mizuka 2");
            QTest::addRow("%s: wave dash not turned into its twin", name)
                << e << "zManson" << QStringLiteral("ハイツ〜AB")
                << QStringLiteral("Mansh=ハイツ〜A\nMansh=ハイツ〜AB");
            QTest::addRow("%s: yen sign and emoji typed", name)
                << e << "cTelnumb" << QStringLiteral("¥1,000 \U0001F600 ‾")
                << QStringLiteral("Telpo=03-1111-2222\nTelpo=¥1,000 \U0001F600 ‾");
        }
    }
    void typedTextStoredInTheProfilesEncoding() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        const QStringList lines = line.split(QLatin1Char('\n'));
        Session s;
        QString text = QString::fromUtf8(DistinctProfile);
        text.replace(QStringLiteral("Panynam=山田商事"), QStringLiteral("Panynam=Café Mizuka"));
        text.replace(QStringLiteral("Mansh=皇居ハイツ101"), QStringLiteral("Mansh=ハイツ〜A"));
        WriteAll(s.Ini(), testsupport::Qb(testsupport::FileIn(text, encoding)));
        s.Start();
        auto* target = Form2->findChild<QLineEdit*>(edit);
        COMPARE_TEXT(target->text(), lines[0].mid(lines[0].indexOf(QLatin1Char('=')) + 1));
        target->setText(typed);
        Form2->Button1->click();
        QVERIFY2(g_messages.empty(), qPrintable(testsupport::TheSeams().Texts().join('\n')));
        text.replace(lines[0], lines[1]);
        QCOMPARE(ReadAll(s.Ini()), testsupport::Qb(testsupport::FileIn(text, encoding)));
        s.Start();
        COMPARE_TEXT(Form2->findChild<QLineEdit*>(edit)->text(), typed);
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestSaving, true)

#include "tst_saving.moc"
