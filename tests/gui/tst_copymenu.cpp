// The copy buttons' context menu of converted copies: its entries on every button and
// script, how it opens, and an empty item.

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <string>

#include "gui/ContextMenus.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "text/TextForms.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::Beeps;
using testsupport::ButtonRow;
using testsupport::ClickAndRead;
using testsupport::DistinctProfile;
using testsupport::MarkShown;
using testsupport::SetFace;
using testsupport::SetMode;
using testsupport::StartWithButton;

namespace {

// The message boxes the windows asked for.
QList<testsupport::Box>& g_messages = testsupport::TheSeams().boxes;

using Session = testsupport::Windows;

QAction* Entry(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (TCopyMenus::Caption(a) == caption && a->isVisible()) return a;
    return nullptr;
}

// Chooses an entry of the copy button's context menu and returns the clipboard; a
// disabled entry is chosen as the keyboard would, through the menu's own action.
QString MenuCopyAndRead(QAbstractButton* button, const QString& caption) {
    QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
    Form1->CopyMenus()->Open(button, button->mapToGlobal(QPoint(2, 2)));
    QMenu* menu = Form1->CopyMenus()->Menu();
    QAction* entry = menu ? Entry(menu, caption) : nullptr;
    if (entry == nullptr) return QStringLiteral("(no entry %1)").arg(caption);
    entry->trigger();
    menu->close();
    return QGuiApplication::clipboard()->text();
}

// The buttons whose item has a reading on the furigana page.
const QStringList WithReading{"Button9", "Button10", "Button7",  "Button8",
                              "Button6", "Button11", "Button14", "Button5"};

// Profiles for the entries below the menu's separator: full-width hyphens and values
// without hyphens; and names without furigana, every other item empty.
const char* const WideProfile =
    "[全角]\r\nPostn=〒１５０－０００１\r\nTodou=東京都\r\nKushi=渋谷区\r\n"
    "Machi=神宮前１－２\r\nMansh=コーポ桜１０１号室\r\nSeinm=佐藤\r\nNamem=優子\r\n"
    "[ふりがな]\r\nPostn=1500001\r\nTodou=とうきょうと\r\nKushi=しぶやく\r\n"
    "Machi=じんぐうまえ１－２\r\nMansh=こーぽさくら１０１ごうしつ\r\nSeinm=さとう\r\nNamem=ゆうこ\r\n"
    "[ｶﾀｶﾅ]\r\nPostn=150 0001\r\nTodou=\r\nKushi=\r\nMachi=\r\nMansh=\r\nSeinm=ｻﾄｳ\r\nNamem=ﾕｳｺ\r\n"
    "[連絡]\r\nTelpo=０３－１２３４－５６７８\r\nKeipo=09012345678\r\nEmai1=\r\nEmai2=\r\n"
    "Url11=\r\nOther=\r\nPfile=\r\n"
    "[会社]\r\nPanynam=\r\nPostnam=\r\nSectnam=\r\nTelnumb=03ー1234ー5678\r\nFaxnumb=03-1234\r\n"
    "Email7=\r\nUrl777=\r\n";
const char* const NoFuriganaProfile =
    "[全角]\r\nPostn=\r\nTodou=\r\nKushi=\r\nMachi=\r\nMansh=\r\nSeinm=山田\r\nNamem=花子\r\n"
    "[ふりがな]\r\nPostn=\r\nTodou=\r\nKushi=\r\nMachi=\r\nMansh=\r\nSeinm=\r\nNamem=\r\n"
    "[ｶﾀｶﾅ]\r\nPostn=\r\nTodou=\r\nKushi=\r\nMachi=\r\nMansh=\r\nSeinm=\r\nNamem=\r\n"
    "[連絡]\r\nTelpo=\r\nKeipo=\r\nEmai1=\r\nEmai2=\r\nUrl11=\r\nOther=\r\nPfile=\r\n"
    "[会社]\r\nPanynam=\r\nPostnam=\r\nSectnam=\r\nTelnumb=\r\nFaxnumb=\r\nEmail7=\r\nUrl777=\r\n";
// The owner's own romaji: of a name the kana cannot tell, and without furigana.
const char* const OwnRomajiProfile =
    "[全角]\r\nSeinm=松浦\r\nNamem=優子\r\n[ふりがな]\r\nSeinm=まつうら\r\nNamem=ゆうこ\r\n"
    "[ｶﾀｶﾅ]\r\nSeinm=ﾏﾂｳﾗ\r\nNamem=ﾕｳｺ\r\n[ローマ字]\r\nSeinm=MATSUURA\r\n";
const std::string NoFuriganaOwnRomajiProfile =
    std::string(NoFuriganaProfile) + "[ローマ字]\r\nSeinm=Yamada\r\nNamem=\r\n";
// Furigana for 氏 alone.
const std::string FamilyFuriganaProfile = [] {
    std::string p = DistinctProfile;
    p.replace(p.find("Namem=はなこ"), std::strlen("Namem=はなこ"), "Namem=");
    return p;
}();
const char* const MenuProfiles[] = {DistinctProfile,
                                    WideProfile,
                                    NoFuriganaProfile,
                                    OwnRomajiProfile,
                                    NoFuriganaOwnRomajiProfile.c_str(),
                                    FamilyFuriganaProfile.c_str()};
const char* const ProfileNames[] = {"half-width hyphens", "full-width hyphens", "no furigana",
                                    "owner's romaji",     "owner's 氏 only",    "furigana of 氏"};

// The entries by letter: caption and conversion. The parts' captions depend on the item.
struct Lettered {
    char letter;
    const char* caption;
    TextForm form;
};
const Lettered Letters[] = {
    {'K', "全角カタカナ(&K)", TextForm::Katakana},
    {'H', "ひらがな(&H)", TextForm::Hiragana},
    {'N', "半角(&N)", TextForm::HalfWidth},
    {'S', "スペース区切り(&S)", TextForm::Spaced},
    {'1', "市外局番(&1)", TextForm::FirstPart},
    {'2', "市内局番(&2)", TextForm::SecondPart},
    {'3', "番号(&3)", TextForm::ThirdPart},
    {'E', "英数字を半角(&E)", TextForm::NarrowAlnum},
    {'D', "半角・ハイフンなし(&D)", TextForm::Digits},
    {'R', "ローマ字(&R)", TextForm::Romaji},
};

const QStringList MenuCaptions{"全角カタカナ(&K)", "ひらがな(&H)", "半角(&N)", "全角(&Z)",
                               "ハイフンなし(&B)"};

} // namespace

class TestCopyMenu : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    // ---- the copy buttons' menu of converted copies ----
    void copyMenuEntries_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        // For each button and script: what the five entries copy, in menu order.
        const struct {
            const char* button;
            int mode;
            const char* expected[5];
        } rows[] = {
            {"Button9", 1, {"トウキョウト", "とうきょうと", "ﾄｳｷｮｳﾄ", "東京都", "東京都"}},
            {"Button9",
             2,
             {"トウキョウト", "とうきょうと", "ﾄｳｷｮｳﾄ", "とうきょうと", "とうきょうと"}},
            {"Button9", 3, {"トウキョウト", "とうきょうと", "ﾄｳｷｮｳﾄ", "トウキョウト", "ﾄｳｷｮｳﾄ"}},
            {"Button7", 1, {"チヨダ1", "ちよだ1", "ﾁﾖﾀﾞ1", "千代田１－１", "千代田11"}},
            {"Button7", 2, {"チヨダ1", "ちよだ1", "ﾁﾖﾀﾞ1", "ちよだ１", "ちよだ1"}},
            {"Button7", 3, {"チヨダ1", "ちよだ1", "ﾁﾖﾀﾞ1", "チヨダ１", "ﾁﾖﾀﾞ1"}},
            {"Button1",
             1,
             {"〒100-0001", "〒100-0001", "〒100-0001", "〒１００－０００１", "〒1000001"}},
            {"Button5",
             2,
             {"ヤマダハナコ", "やまだはなこ", "ﾔﾏﾀﾞﾊﾅｺ", "やまだはなこ", "やまだはなこ"}},
            {"Button6",
             3,
             {"トウキョウトチヨダクチヨダ1コウキョハイツ",
              "とうきょうとちよだくちよだ1こうきょはいつ", "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ1ｺｳｷｮﾊｲﾂ",
              "トウキョウトチヨダクチヨダ１コウキョハイツ", "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ1ｺｳｷｮﾊｲﾂ"}},
            {"Button20",
             2,
             {"090-3333-4444", "090-3333-4444", "090-3333-4444", "０９０－３３３３－４４４４",
              "09033334444"}},
            {"Button13",
             3,
             {"hanako@example.jp", "hanako@example.jp", "hanako@example.jp",
              "ｈａｎａｋｏ＠ｅｘａｍｐｌｅ．ｊｐ", "hanako@example.jp"}},
        };
        for (const auto& r : rows)
            for (int entry = 0; entry < 5; ++entry)
                QTest::addRow("%s: %s", ButtonRow(r.button, r.mode).constData(),
                              qPrintable(MenuCaptions[entry]))
                    << QString::fromLatin1(r.button) << r.mode << MenuCaptions[entry]
                    << QString::fromUtf8(r.expected[entry]);
    }
    void copyMenuEntries() {
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        Session s;
        auto* b = StartWithButton(s, button, mode);
        QVERIFY(b);
        const QString before = Form1->CopySource(b)->text();
        COMPARE_TEXT(MenuCopyAndRead(b, caption), expected);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasText());
        QVERIFY(!data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        QCOMPARE(Form1->InputMode(), mode);             // the script stays
        COMPARE_TEXT(Form1->CopySource(b)->text(), before); // the edit too
        // A left click afterwards copies the text as it is.
        COMPARE_TEXT(ClickAndRead(b), before);
    }

    // Every entry of every button converts what a left click copies, in each script; in
    // the 全角 script the kana entries of an item with a reading convert what the left
    // click copies in the 振り script.
    void copyMenuFollowsTheLeftClick() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        for (QAbstractButton* b : Form1->findChildren<QAbstractButton*>()) {
            if (Form1->CopySource(b) == nullptr) continue;
            SetMode(2);
            const QString furigana = ClickAndRead(b);
            for (int mode = 1; mode <= 3; ++mode) {
                const testsupport::FailureContext at(ButtonRow(b->objectName(), mode));
                SetMode(mode);
                const QString plain = ClickAndRead(b);
                const QString kana =
                    mode == 1 && WithReading.contains(b->objectName()) ? furigana : plain;
                COMPARE_TEXT(MenuCopyAndRead(b, MenuCaptions[0]), ToKatakana(kana));
                COMPARE_TEXT(MenuCopyAndRead(b, MenuCaptions[2]), ToHalfWidth(kana));
                COMPARE_TEXT(MenuCopyAndRead(b, MenuCaptions[3]), ToFullWidth(plain));
                COMPARE_TEXT(Form1->CopyText(b, mode, TextForm::AsIs), plain);
            }
        }
        int copyButtons = 0;
        for (QAbstractButton* b : Form1->findChildren<QAbstractButton*>())
            copyButtons += Form1->CopySource(b) != nullptr;
        QCOMPARE(copyButtons, 23);
    }

    void copyMenuOfAnEmptyEditLeavesTheClipboard() {
        Session s;
        s.WriteProfile("[連絡]\r\nOther=\r\n");
        s.Start();
        for (const QString& caption : MenuCaptions) {
            const int beeps = Beeps();
            COMPARE_TEXT(MenuCopyAndRead(Form1->Button22, caption), QStringLiteral("(before)"));
            QVERIFY(!Entry(Form1->CopyMenus()->Menu(), caption)->isEnabled());
            QCOMPARE(Beeps(), beeps); // a disabled entry cannot be chosen
        }
        // Chosen all the same (the item emptied while the menu was open): the mark.
        const int beeps = Beeps();
        QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
        Form1->CopyMenus()->Copy(Form1->Button22, TextForm::Katakana);
        COMPARE_TEXT(QGuiApplication::clipboard()->text(), QStringLiteral("(before)"));
        QVERIFY(MarkShown(Form1->Button22));
        QCOMPARE(Beeps(), beeps + 1);
        QVERIFY(g_messages.isEmpty());
    }

    // The entries below the separator, on every button they appear on, in every script:
    // each row lists, in menu order, the entries shown after the separator with what each
    // copies ("" = shown disabled); K, H and N, when given, pin the kana entries too.
    void copyMenuNewEntries_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("entries");
        struct Row {
            int profile;
            const char* button;
            const char* entries[3]; // one per script; a fixed button has only the first
        };
        const Row rows[] = {
            // Half-width hyphens, furigana on every item.
            {0,
             "Button1",
             {"1=100;2=0001;E=〒100-0001;D=1000001", "1=100;2=;E=ふ100;D=ふ100",
              "1=100;2=;E=ｶ100;D=ｶ100"}},
            {0, "Button9", {"K=トウキョウト;E=東京都", "E=とうきょうと", "E=ﾄｳｷｮｳﾄ"}},
            {0, "Button10", {"N=ﾁﾖﾀﾞｸ;E=千代田区", "E=ちよだく", "E=ﾁﾖﾀﾞｸ"}},
            {0, "Button7", {"H=ちよだ1;E=千代田1-1", "E=ちよだ1", "E=ﾁﾖﾀﾞ1"}},
            {0, "Button8", {"K=コウキョハイツ;E=皇居ハイツ101", "E=こうきょはいつ", "E=ｺｳｷｮﾊｲﾂ"}},
            {0,
             "Button6",
             {"E=東京都千代田区千代田1-1皇居ハイツ101",
              "E=とうきょうとちよだくちよだ1こうきょはいつ", "E=ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ1ｺｳｷｮﾊｲﾂ"}},
            {0, "Button11", {"K=ヤマダ;E=山田;R=YAMADA", "E=やまだ;R=YAMADA", "E=ﾔﾏﾀﾞ;R=YAMADA"}},
            {0, "Button14", {"H=はなこ;E=花子;R=HANAKO", "E=はなこ;R=HANAKO", "E=ﾊﾅｺ;R=HANAKO"}},
            {0,
             "Button5",
             {"K=ヤマダハナコ;S=山田　花子;E=山田花子;R=YAMADA HANAKO",
              "S=やまだ　はなこ;E=やまだはなこ;R=YAMADA HANAKO",
              "S=ﾔﾏﾀﾞ ﾊﾅｺ;E=ﾔﾏﾀﾞﾊﾅｺ;R=YAMADA HANAKO"}},
            {0, "Button13", {"E=hanako@example.jp"}},
            {0, "Button3", {"E=hanako"}},
            {0, "Button4", {"E=example.jp"}},
            {0, "Button16", {"1=03;2=1111;3=2222;E=03-1111-2222;D=0311112222"}},
            {0, "Button20", {"1=090;2=3333;3=4444;E=090-3333-4444;D=09033334444"}},
            {0, "Button21", {"E=http://hanako.example/"}},
            {0, "Button22", {"E=その他の値"}},
            {0, "Button15", {"E=山田商事"}},
            {0, "Button31", {"E=営業部"}},
            {0, "Button35", {"E=第一課"}},
            {0, "Button33", {"1=03;2=5555;3=6666;E=03-5555-6666;D=0355556666"}},
            {0, "Button36", {"E=http://yamada.example/"}},
            {0, "Button32", {"1=03;2=7777;3=8888;E=03-7777-8888;D=0377778888"}},
            {0, "Button34", {"E=info@yamada.example"}},
            // Full-width hyphens, values without hyphens, long values.
            {1,
             "Button1",
             {"1=150;2=0001;E=〒150-0001;D=1500001", "1=150;2=0001;E=1500001;D=1500001",
              "1=150;2=0001;E=150 0001;D=1500001"}},
            {1,
             "Button8",
             {"K=コーポサクラ１０１ゴウシツ;E=コーポ桜101号室", "E=こーぽさくら101ごうしつ", "E="}},
            {1,
             "Button6",
             {"K=トウキョウトシブヤクジングウマエ１－２コーポサクラ１０１ゴウシツ;"
              "E=東京都渋谷区神宮前1-2コーポ桜101号室",
              "E=とうきょうとしぶやくじんぐうまえ1-2こーぽさくら101ごうしつ", "E="}},
            {1, "Button11", {"K=サトウ;E=佐藤;R=SATO", "E=さとう;R=SATO", "E=ｻﾄｳ;R=SATO"}},
            {1, "Button14", {"N=ﾕｳｺ;E=優子;R=YUKO", "E=ゆうこ;R=YUKO", "E=ﾕｳｺ;R=YUKO"}},
            {1,
             "Button5",
             {"S=佐藤　優子;E=佐藤優子;R=SATO YUKO", "S=さとう　ゆうこ;E=さとうゆうこ;R=SATO YUKO",
              "S=ｻﾄｳ ﾕｳｺ;E=ｻﾄｳﾕｳｺ;R=SATO YUKO"}},
            {1, "Button16", {"1=03;2=1234;3=5678;E=03-1234-5678;D=0312345678"}},
            {1, "Button20", {"E=09012345678;D=09012345678"}},
            {1, "Button33", {"1=03;2=1234;3=5678;E=03-1234-5678;D=0312345678"}},
            {1, "Button32", {"E=03-1234;D=031234"}},
            // Names without furigana; every other item empty.
            {2, "Button1", {"1=;2=;E=;D=", "1=;2=;E=;D=", "1=;2=;E=;D="}},
            {2, "Button9", {"K=;E=", "E=", "E="}},
            {2, "Button11", {"K=;H=;N=;E=山田;R=", "E=;R=", "E=;R="}},
            {2, "Button14", {"K=;E=花子;R=", "E=;R=", "E=;R="}},
            {2, "Button5", {"K=;S=山田　花子;E=山田花子;R=", "S=;E=;R=", "S=;E=;R="}},
            {2, "Button13", {"E=@"}},
            {2, "Button16", {"E=;D="}},
            {2, "Button20", {"E=;D="}},
            {2, "Button33", {"E=;D="}},
            {2, "Button32", {"E=;D="}},
            {2, "Button22", {"E="}},
            // The owner's romaji where set; 名前 only with both parts.
            {3,
             "Button11",
             {"K=マツウラ;E=松浦;R=MATSUURA", "E=まつうら;R=MATSUURA", "E=ﾏﾂｳﾗ;R=MATSUURA"}},
            {3,
             "Button5",
             {"S=松浦　優子;E=松浦優子;R=MATSUURA YUKO",
              "S=まつうら　ゆうこ;E=まつうらゆうこ;R=MATSUURA YUKO",
              "S=ﾏﾂｳﾗ ﾕｳｺ;E=ﾏﾂｳﾗﾕｳｺ;R=MATSUURA YUKO"}},
            {4, "Button11", {"K=;E=山田;R=YAMADA", "E=;R=YAMADA", "E=;R=YAMADA"}},
            {5,
             "Button5",
             {"K=ヤマダ;S=山田　花子;E=山田花子;R=", "S=やまだ;E=やまだ;R=",
              "S=ﾔﾏﾀﾞ ﾊﾅｺ;E=ﾔﾏﾀﾞﾊﾅｺ;R="}},
        };
        for (const Row& r : rows)
            for (int mode = 1; mode <= 3; ++mode) {
                const char* entries = r.entries[r.entries[1] ? mode - 1 : 0];
                QTest::addRow("%s: %s", ProfileNames[r.profile],
                              ButtonRow(r.button, mode).constData())
                    << r.profile << QString::fromLatin1(r.button) << mode
                    << QString::fromUtf8(entries);
            }
    }
    void copyMenuNewEntries() {
        QFETCH(int, profile);
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QString, entries);
        Session s;
        s.WriteProfile(MenuProfiles[profile]);
        s.Start();
        SetMode(mode);
        auto* b = Form1->findChild<QAbstractButton*>(button);
        QVERIFY(b);
        const bool postal = button == QLatin1String("Button1");
        const auto caption = [postal](const Lettered& l) {
            if (postal && l.letter == '1') return QStringLiteral("前3桁(&1)");
            if (postal && l.letter == '2') return QStringLiteral("後4桁(&2)");
            return QString::fromUtf8(l.caption);
        };
        // The entries shown below the separator, in order.
        Form1->CopyMenus()->Open(b, b->mapToGlobal(QPoint(2, 2)));
        QMenu* menu = Form1->CopyMenus()->Menu();
        QStringList shown;
        bool below = false;
        for (QAction* a : menu->actions()) {
            below = below || a->isSeparator();
            if (below && !a->isSeparator() && a->isVisible()) shown << TCopyMenus::Caption(a);
        }
        menu->close();
        QStringList listed;
        for (const QString& entry : entries.split(u';')) {
            const QChar letter = entry[0];
            const QString expected = entry.mid(2);
            const auto* l =
                std::find_if(std::begin(Letters), std::end(Letters),
                             [letter](const Lettered& l) { return letter == QChar(l.letter); });
            QVERIFY(l != std::end(Letters));
            if (!QStringLiteral("KHN").contains(letter)) listed << caption(*l);
            const int beeps = Beeps();
            COMPARE_TEXT(MenuCopyAndRead(b, caption(*l)),
                         expected.isEmpty() ? QStringLiteral("(before)") : expected);
            QAction* action = Entry(menu, caption(*l));
            QCOMPARE(action->isEnabled(), !expected.isEmpty());
            // The result after the caption, cut past 24 characters.
            COMPARE_TEXT(action->text(), expected.isEmpty()
                                             ? caption(*l)
                                             : caption(*l) + u'\t' + TCopyMenus::Preview(expected));
            QCOMPARE(TCopyMenus::Preview(expected).size(),
                     std::min<qsizetype>(expected.size(), 24));
            COMPARE_TEXT(Form1->CopyText(b, mode, l->form), expected); // the same without the menu
            if (expected.isEmpty()) {
                // Chosen all the same: the clipboard stays, the button shows the mark.
                QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
                Form1->CopyMenus()->Copy(b, l->form);
                COMPARE_TEXT(QGuiApplication::clipboard()->text(), QStringLiteral("(before)"));
                QVERIFY(MarkShown(b));
                QCOMPARE(Beeps(), beeps + 1);
            } else {
                QCOMPARE(Beeps(), beeps);
            }
        }
        COMPARE_TEXT(shown, listed);
        QVERIFY(g_messages.isEmpty());
    }

    // The romaji entries read the owner's spellings as typed, saved or not.
    void copyMenuRomajiReadsTheOwnersFields_data() {
        QTest::addColumn<QString>("family"); // typed into ローマ字 氏 and ローマ字 名
        QTest::addColumn<QString>("given");
        QTest::addColumn<QStringList>("expected"); // 氏, 名, 名前
        QTest::newRow("氏 typed") << "matsuura"
                                  << "" << QStringList{"MATSUURA", "HANAKO", "MATSUURA HANAKO"};
        QTest::newRow("名 typed") << ""
                                  << "Hannah" << QStringList{"YAMADA", "HANNAH", "YAMADA HANNAH"};
        QTest::newRow("both typed")
            << "O'Hara"
            << "Hanna-Marie" << QStringList{"O'HARA", "HANNA-MARIE", "O'HARA HANNA-MARIE"};
        QTest::newRow("not romaji: nothing") << "やまだ"
                                             << "" << QStringList{"", "HANAKO", ""};
    }
    void copyMenuRomajiReadsTheOwnersFields() {
        QFETCH(QString, family);
        QFETCH(QString, given);
        QFETCH(QStringList, expected);
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form2->fRomajiSeiname->setText(family);
        Form2->fRomajiName->setText(given);
        const QAbstractButton* buttons[] = {Form1->Button11, Form1->Button14, Form1->Button5};
        for (int i = 0; i < 3; ++i)
            for (int mode = 1; mode <= 3; ++mode) {
                const testsupport::FailureContext at(ButtonRow(buttons[i]->objectName(), mode));
                COMPARE_TEXT(Form1->CopyText(buttons[i], mode, TextForm::Romaji), expected[i]);
            }
        SetMode(3);
        const QString result = expected[2].isEmpty() ? QStringLiteral("(before)") : expected[2];
        COMPARE_TEXT(MenuCopyAndRead(Form1->Button5, QStringLiteral("ローマ字(&R)")), result);
        QVERIFY(g_messages.isEmpty());
    }

    void copyMenuIsBuiltWhenFirstOpened() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        QVERIFY(Form1->CopyMenus()->Menu() == nullptr);
        QVERIFY(Form1->findChildren<QMenu*>().isEmpty());
        QVERIFY(Form2->findChildren<QMenu*>().isEmpty());
        Form1->CopyMenus()->Open(Form1->Button9, QPoint(200, 200));
        QMenu* menu = Form1->CopyMenus()->Menu();
        QVERIFY(menu);
        QStringList captions, names;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(access);
        for (int i = 0; i < MenuCaptions.size(); ++i) {
            captions << TCopyMenus::Caption(menu->actions()[i]);
            names << access->child(i)->text(QAccessible::Name).section(u'\t', 0, 0);
        }
        // A screen reader hears the result too.
        QVERIFY(access->child(0)->text(QAccessible::Name).endsWith(QStringLiteral("トウキョウト")));
        // The five entries first, as they always were; the others after a separator.
        COMPARE_TEXT(captions, MenuCaptions);
        COMPARE_TEXT(names, (QStringList{"全角カタカナ(K)", "ひらがな(H)", "半角(N)", "全角(Z)",
                                         "ハイフンなし(B)"}));
        QVERIFY(menu->actions()[MenuCaptions.size()]->isSeparator());
        // The main bar's face and size, not the desktop's.
        COMPARE_TEXT(menu->font().family(), SetFace(QStringLiteral("ＭＳ Ｐゴシック")));
        QCOMPARE(menu->font().pixelSize(), 12);
        menu->close();
        // One menu serves every button.
        Form1->CopyMenus()->Open(Form1->Button34, QPoint(200, 200));
        QCOMPARE(Form1->CopyMenus()->Menu(), menu);
        QCOMPARE(Form1->CopyMenus()->Target(), Form1->Button34);
        menu->close();
    }

    void copyMenuOpensFromTheKeyboardAndTheMouse_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Shift+F10") << QStringLiteral("Shift+F10");
        QTest::newRow("Menu key") << QStringLiteral("menu key");
        QTest::newRow("right click") << QStringLiteral("right click");
    }
    void copyMenuOpensFromTheKeyboardAndTheMouse() {
        QFETCH(QString, how);
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        SetMode(2);
        Form1->show();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->Button9->setFocus();
        QSignalSpy clicks(Form1->Button9, &QAbstractButton::clicked);
        if (how == QLatin1String("Shift+F10")) {
            QTest::keyClick(Form1->Button9, Qt::Key_F10, Qt::ShiftModifier);
        } else if (how == QLatin1String("menu key")) {
            // What the platform sends for the Menu key.
            QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                Form1->Button9->mapToGlobal(QPoint(0, 0)));
            QApplication::sendEvent(Form1->Button9, &e);
        } else {
            // Through the window, as the platform delivers it.
            QTest::mouseClick(Form1->windowHandle(), Qt::RightButton, {},
                              Form1->Button8->mapTo(Form1, QPoint(5, 5)));
        }
        QAbstractButton* target =
            how == QLatin1String("right click") ? Form1->Button8 : Form1->Button9;
        QMenu* menu = Form1->CopyMenus()->Menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(Form1->CopyMenus()->Target(), target);
        QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
        QTest::keyClick(menu, Qt::Key_K); // the entry's letter
        QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                     ToKatakana(Form1->CopySource(target)->text()));
        QVERIFY(!menu->isVisible());
        QCOMPARE(clicks.count(), 0); // opening the menu is no left click
        QCOMPARE(Form1->InputMode(), 2);
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestCopyMenu, true)

#include "tst_copymenu.moc"
