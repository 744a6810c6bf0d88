// The main bar and the settings window: copy buttons, script switch, composed edits,
// keyboard, saving, and the pictures.

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/UnicodeText.h"
#include "gui/Application.h"
#include "gui/ContextMenus.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "gui/NothingCopied.h"
#include "gui/TextForms.h"
#include "gui/widgets/Pictures.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::Cp932;

Q_DECLARE_METATYPE(mizuka::TextEncoding)
using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// The family set on a widget for a face the layout names: the named face where it is
// installed; elsewhere its first installed stand-in, asked for by its own name (the
// test machines have the IPA faces).
QString SetFace(const QString& named) {
    if (QFontDatabase::hasFamily(named)) return named;
    return QString::fromLatin1(named.contains(QStringLiteral("Ｐ")) ? "IPAPGothic" : "IPAGothic");
}

// A profile of distinctive values, written as code-page-932 text (UTF-8 in the source).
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

// The message boxes the windows asked for.
QList<testsupport::Box>& g_messages = testsupport::TheSeams().boxes;

using Session = testsupport::Windows;

void SetMode(int mode) {
    while (Form1->InputMode() != mode)
        Form1->inputFlagB->click();
}

// Both windows on the distinctive profile in script `mode`; the main bar's button `name`.
QAbstractButton* StartWithButton(Session& s, const QString& name, int mode) {
    s.WriteProfile(DistinctProfile);
    s.Start();
    SetMode(mode);
    return Form1->findChild<QAbstractButton*>(name);
}

QString ClickAndRead(QAbstractButton* button) {
    QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
    button->click();
    return QGuiApplication::clipboard()->text();
}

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

// The system beeps heard since the start of the test program.
int g_beeps = 0;

// The nothing-copied mark over a button, when it is shown.
bool MarkShown(QAbstractButton* button) {
    auto* mark = button->findChild<QWidget*>(QStringLiteral("nothingCopied"));
    return mark != nullptr && !mark->isHidden(); // the windows themselves are not shown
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
const char* const MenuProfiles[] = {DistinctProfile, WideProfile, NoFuriganaProfile};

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

QString FocusName() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return QStringLiteral("(none)");
    if (qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
    if (w->objectName() == QLatin1String("qt_tabwidget_tabbar"))
        return QStringLiteral("PageControl1");
    return w->objectName();
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetBeepHook([] { ++g_beeps; });
    }
    void init() {
        g_messages.clear();
        QGuiApplication::clipboard()->clear();
    }

    // ---- copy buttons ----
    void copyButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        struct Row {
            const char* button;
            const char* texts[3];
        };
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
                QTest::addRow("%s mode %d", r.button, mode) << QString::fromLatin1(r.button) << mode
                                                            << QString::fromUtf8(r.texts[mode - 1]);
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
                QTest::addRow("%s mode %d", button, mode)
                    << QString::fromLatin1(button) << mode << QString::fromUtf8(text);
    }
    void copyButtons() {
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        Session s;
        auto* b = StartWithButton(s, button, mode);
        QVERIFY(b);
        QCOMPARE(ClickAndRead(b), expected);
        QCOMPARE(Form1->InputMode(), mode); // a copy leaves the script alone
        QVERIFY(!Form2->isVisible());       // the settings window was never shown
    }

    void scriptSwitchCycles() {
        Session s;
        s.Start();
        const char* captions[] = {"振り(&I)>>", "ｶﾀｶﾅ(&I)>>", "全角(&I)>>"};
        QCOMPARE(Form1->inputFlagB->Caption(), QStringLiteral("全角(&I)>>"));
        for (int i = 0; i < 3; ++i) {
            Form1->inputFlagB->click();
            QCOMPARE(Form1->InputMode(), i == 2 ? 1 : i + 2);
            QCOMPARE(Form1->inputFlagB->Caption(), QString::fromUtf8(captions[i]));
        }
    }

    void emptyEditLeavesClipboard() {
        Session s;
        s.WriteProfile("[連絡]\r\nOther=\r\n");
        s.Start();
        const int beeps = g_beeps;
        QCOMPARE(ClickAndRead(Form1->Button22), QStringLiteral("(before)"));
        // ... and says so at once: the mark over the button and a beep, no box.
        QVERIFY(MarkShown(Form1->Button22));
        QCOMPARE(g_beeps, beeps + 1);
        QVERIFY(g_messages.isEmpty());
        QTRY_VERIFY(!MarkShown(Form1->Button22));
        // A copy that has something to copy neither marks nor beeps.
        Form2->cOther->setText(QStringLiteral("値"));
        QCOMPARE(ClickAndRead(Form1->Button22), QStringLiteral("値"));
        QVERIFY(!MarkShown(Form1->Button22));
        QCOMPARE(g_beeps, beeps + 1);
        // The ID and password buttons keep their own rules: nothing looked up, no mark.
        Form1->id->click();
        Form1->pd->click();
        QCOMPARE(g_beeps, beeps + 1);
        QVERIFY(!MarkShown(Form1->id) && !MarkShown(Form1->pd));
    }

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
                QTest::addRow("%s mode %d %s", r.button, r.mode, qPrintable(MenuCaptions[entry]))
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
        QCOMPARE(MenuCopyAndRead(b, caption), expected);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasText());
        QVERIFY(!data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        QCOMPARE(Form1->InputMode(), mode);             // the script stays
        QCOMPARE(Form1->CopySource(b)->text(), before); // the edit too
        // A left click afterwards copies the text as it is.
        QCOMPARE(ClickAndRead(b), before);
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
                SetMode(mode);
                const QString plain = ClickAndRead(b);
                const QString kana =
                    mode == 1 && WithReading.contains(b->objectName()) ? furigana : plain;
                QCOMPARE(MenuCopyAndRead(b, MenuCaptions[0]), ToKatakana(kana));
                QCOMPARE(MenuCopyAndRead(b, MenuCaptions[2]), ToHalfWidth(kana));
                QCOMPARE(MenuCopyAndRead(b, MenuCaptions[3]), ToFullWidth(plain));
                QCOMPARE(Form1->CopyText(b, mode, TextForm::AsIs), plain);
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
            const int beeps = g_beeps;
            QCOMPARE(MenuCopyAndRead(Form1->Button22, caption), QStringLiteral("(before)"));
            QVERIFY(!Entry(Form1->CopyMenus()->Menu(), caption)->isEnabled());
            QCOMPARE(g_beeps, beeps); // a disabled entry cannot be chosen
        }
        // Chosen all the same (the item emptied while the menu was open): the mark.
        const int beeps = g_beeps;
        QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
        Form1->CopyMenus()->Copy(Form1->Button22, TextForm::Katakana);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("(before)"));
        QVERIFY(MarkShown(Form1->Button22));
        QCOMPARE(g_beeps, beeps + 1);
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
            {1, "Button33", {"1=03;2=1234;3=5678;E=03ー1234ー5678;D=0312345678"}},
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
        };
        for (const Row& r : rows)
            for (int mode = 1; mode <= 3; ++mode) {
                const char* entries = r.entries[r.entries[1] ? mode - 1 : 0];
                QTest::addRow("%d %s mode %d", r.profile, r.button, mode)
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
            const int beeps = g_beeps;
            QCOMPARE(MenuCopyAndRead(b, caption(*l)),
                     expected.isEmpty() ? QStringLiteral("(before)") : expected);
            QAction* action = Entry(menu, caption(*l));
            QCOMPARE(action->isEnabled(), !expected.isEmpty());
            // The result after the caption, cut past 24 characters.
            QCOMPARE(action->text(), expected.isEmpty()
                                         ? caption(*l)
                                         : caption(*l) + u'\t' + TCopyMenus::Preview(expected));
            QCOMPARE(TCopyMenus::Preview(expected).size(),
                     std::min<qsizetype>(expected.size(), 24));
            QCOMPARE(Form1->CopyText(b, mode, l->form), expected); // the same without the menu
            if (expected.isEmpty()) {
                // Chosen all the same: the clipboard stays, the button shows the mark.
                QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
                Form1->CopyMenus()->Copy(b, l->form);
                QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("(before)"));
                QVERIFY(MarkShown(b));
                QCOMPARE(g_beeps, beeps + 1);
            } else {
                QCOMPARE(g_beeps, beeps);
            }
        }
        QCOMPARE(shown, listed);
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
        QCOMPARE(captions, MenuCaptions);
        QCOMPARE(names, (QStringList{"全角カタカナ(K)", "ひらがな(H)", "半角(N)", "全角(Z)",
                                     "ハイフンなし(B)"}));
        QVERIFY(menu->actions()[MenuCaptions.size()]->isSeparator());
        // The main bar's face and size, not the desktop's.
        QCOMPARE(menu->font().family(), SetFace(QStringLiteral("ＭＳ Ｐゴシック")));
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

    // ---- "ふりがなから作る" on page "半角ｶﾀｶﾅ" ----
    void katakanaFromFurigana() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form1->Button17->click();
        Form2->PageControl1->setCurrentWidget(Form2->TabSheet3);
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        Form2->fTodoufu->setText(QStringLiteral("ほっかいどう"));
        Form2->fMachi->setText(QStringLiteral("さくらまち１－２　びら"));
        Form2->fName->clear();
        Form2->kMachi->setFocus();
        // The entry comes after the toolkit's own, separated from them.
        QTest::keyClick(Form2->kMachi, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        QVERIFY(actions.size() > 3);
        QCOMPARE(actions.last()->text(), QStringLiteral("ふりがなから作る(&F)"));
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        QVERIFY(!actions.first()->isSeparator()); // the toolkit's entries come first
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
            QCOMPARE(edit->text(), QString::fromUtf8(text));
        // The main bar copies the new texts at once.
        SetMode(3);
        QCOMPARE(ClickAndRead(Form1->Button9), QStringLiteral("ﾎｯｶｲﾄﾞｳ"));
        // Ctrl+Z in one edit brings its text back; the others keep theirs.
        QTest::keyClick(Form2->kName, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Form2->kName->text(), QStringLiteral("ﾊﾅｺ"));
        QCOMPARE(Form2->kTodoufu->text(), QStringLiteral("ﾎｯｶｲﾄﾞｳ"));
        // Nothing is written until a save; the save stores the new texts.
        QVERIFY(!ReadAll(s.Ini()).contains(QByteArray::fromStdString(Cp932("ﾎｯｶｲﾄﾞｳ"))));
        Form2->Button1->click();
        QVERIFY2(g_messages.empty(),
                 qPrintable(g_messages.empty() ? QString() : g_messages[0].text));
        TIniFile ini(NativePath(s.Ini().toStdString()));
        QCOMPARE(ini.ReadString(Cp932("ｶﾀｶﾅ"), "Todou", ""), Cp932("ﾎｯｶｲﾄﾞｳ"));
        QCOMPARE(ini.ReadString(Cp932("ｶﾀｶﾅ"), "Machi", ""), Cp932("ｻｸﾗﾏﾁ1-2 ﾋﾞﾗ"));
        QCOMPARE(ini.ReadString(Cp932("ｶﾀｶﾅ"), "Namem", ""), Cp932("ﾊﾅｺ"));
    }

    // The message names the furigana field the user has to change.
    void katakanaFromFuriganaRefusesWhatCannotBeStored_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::newRow("town") << "fMachi" << QStringLiteral("ふりがな / まち～");
        QTest::newRow("full address") << "fJyusho" << QStringLiteral("ふりがな / ぜんじゅうしょ」");
        QTest::newRow("full name") << "fFullnam" << QStringLiteral("ふりがな / な　ま　え");
    }
    void katakanaFromFuriganaRefusesWhatCannotBeStored() {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form2->findChild<QLineEdit*>(edit)->setText(QStringLiteral("さくら\U0001F338まち"));
        Form2->KatakanaFromFurigana();
        QCOMPARE(g_messages.size(), qsizetype(1));
        QVERIFY2(g_messages[0].text.contains(QStringLiteral("U+1F338")),
                 qPrintable(g_messages[0].text));
        QVERIFY2(g_messages[0].text.contains(field), qPrintable(g_messages[0].text));
        // Nothing changed, also in the edits before the one refused.
        QCOMPARE(Form2->kPostNum->text(), QStringLiteral("ｶ100"));
        QCOMPARE(Form2->kTodoufu->text(), QStringLiteral("ﾄｳｷｮｳﾄ"));
        QCOMPARE(Form2->kMachi->text(), QStringLiteral("ﾁﾖﾀﾞ1"));
        QVERIFY(!Form2->kMachi->isUndoAvailable());
    }

    // ---- composed edits ----
    void composedEdits_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("jyusho");
        QTest::addColumn<QString>("fullnam");
        QTest::addColumn<QString>("email");
        QTest::newRow("no profile file: the defaults joined")
            << QString() << QStringLiteral("都道府県区／市町マンション")
            << QStringLiteral("姓名名前") << QStringLiteral("E-mail1@E-mail2");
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
        if (!profile.isEmpty()) s.WriteProfile(profile.toUtf8().constData());
        s.Start();
        QCOMPARE(Form2->zJyusho->text(), jyusho); // the postal code is not part of it
        QCOMPARE(Form2->zFullnam->text(), fullnam);
        QCOMPARE(Form2->cEmail->text(), email);
        QCOMPARE(ClickAndRead(Form1->Button13), email);
    }

    void typingIsCopiedAtOnceAndNothingIsRecomposed() {
        Session s;
        s.WriteProfile(DistinctProfile);
        s.Start();
        Form1->Button17->click();
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->PageControl1->currentWidget(), Form2->TabSheet5);
        Form2->zTodoufu->clear();
        QTest::keyClicks(Form2->zTodoufu, QStringLiteral("Osaka"));
        QCOMPARE(ClickAndRead(Form1->Button9), QStringLiteral("Osaka"));

        Form2->Button2->click(); // close: only hides
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        Form2->cEmain1->setText(QStringLiteral("taro"));
        QCOMPARE(ClickAndRead(Form1->Button3), QStringLiteral("taro"));
        QCOMPARE(ClickAndRead(Form1->Button9), QStringLiteral("Osaka"));
        // The compositions of start-up stay.
        QCOMPARE(ClickAndRead(Form1->Button13), QStringLiteral("hanako@example.jp"));
        QCOMPARE(ClickAndRead(Form1->Button6),
                 QStringLiteral("東京都千代田区千代田1-1皇居ハイツ101"));
        Form2->Button1->click(); // a save recomputes nothing either
        QCOMPARE(ClickAndRead(Form1->Button13), QStringLiteral("hanako@example.jp"));

        // Typed into a composed edit: that text is copied.
        Form2->zFullnam->setText(QStringLiteral("別名"));
        QCOMPARE(ClickAndRead(Form1->Button5), QStringLiteral("別名"));

        // "入力..." shows it again as it was left.
        Form2->PageControl1->setCurrentIndex(1);
        Form1->Button17->click();
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->PageControl1->currentIndex(), 1);
        QCOMPARE(Form2->zTodoufu->text(), QStringLiteral("Osaka"));
    }

    // ---- keyboard ----
    void tabOrder_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("cycle");
        QTest::newRow("main bar") << "Form1" << -1
                                  << QStringList{"Button2",  "id",         "pd",       "Button1",
                                                 "Button6",  "Button9",    "Button7",  "Button10",
                                                 "Button8",  "Button5",    "Button14", "Button11",
                                                 "Button13", "Button16",   "Button20", "Button21",
                                                 "Button22", "Button15",   "Button31", "Button35",
                                                 "Button33", "Button36",   "Button32", "Button34",
                                                 "Button17", "inputFlagB", "ComboBox", "Button3",
                                                 "Button4"};
        const QStringList tail{"FillButton", "Button1", "Button2"};
        QTest::newRow("全角") << "Form2" << 0
                              << QStringList{"PageControl1", "zPostNum", "zTodoufu", "zKuOrShi",
                                             "zMachi",       "zManson",  "zJyusho",  "zSeiname",
                                             "zName",        "zFullnam"} +
                                     tail;
        QTest::newRow("ふりがな") << "Form2" << 1
                                  << QStringList{"PageControl1", "fPostNum", "fTodoufu", "fKuOrShi",
                                                 "fMachi",       "fManson",  "fJyusho",  "fSeiname",
                                                 "fName",        "fFullnam"} +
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
    }
    void tabOrder() {
        QFETCH(QString, window);
        QFETCH(int, page);
        QFETCH(QStringList, cycle);
        Session s;
        s.Start();
        QWidget* w = window == QLatin1String("Form1") ? static_cast<QWidget*>(Form1)
                                                      : static_cast<QWidget*>(Form2);
        if (page >= 0) Form2->PageControl1->setCurrentIndex(page);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget* first = w->findChild<QWidget*>(cycle.first());
        first->setFocus(Qt::TabFocusReason);
        QStringList seen{FocusName()};
        for (qsizetype i = 0; i < cycle.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << FocusName();
        }
        QCOMPARE(seen, cycle + QStringList{cycle.first()});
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
        Form1->Button2->setFocus();
        QSignalSpy idClicks(Form1->id, &QAbstractButton::clicked);
        QSignalSpy switchClicks(Form1->inputFlagB, &QAbstractButton::clicked);
        QTest::keyClick(Form1, Qt::Key_I, Qt::AltModifier);
        QVERIFY(idClicks.wait(1000));
        // Alt+B: the "&b" of an ID caption is no key.
        QTest::keyClick(Form1, Qt::Key_B, Qt::AltModifier);
        QTest::qWait(300);
        QCOMPARE(idClicks.count(), 1);
        QCOMPARE(switchClicks.count(), 0);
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
        QGuiApplication::clipboard()->setText(QStringLiteral("(before)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("03-1111-2222"));
    }

    void altSAndAltCInAnEdit() {
        Session s;
        s.Start();
        Form1->show();
        Form2->show();
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        Form2->mPanynam->setFocus();
        QVERIFY(!QFile::exists(s.Ini()));
        QTest::keyClick(Form2->mPanynam, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(QFile::exists(s.Ini()));
        QCOMPARE(Form2->mPanynam->text(), QStringLiteral("会社名")); // no letter typed
        QTest::keyClick(Form2->mPanynam, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!Form2->isVisible());
        QVERIFY(g_messages.empty());
    }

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
        QCOMPARE(Form2->cTelnumb->text(), QString());
        QCOMPARE(Form2->cOther->text(), QStringLiteral("  blanks kept  "));
        QCOMPARE(Form2->zPostNum->text(), QStringLiteral("郵便番号"));
        QCOMPARE(Form2->kPostNum->text(), QStringLiteral("ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ"));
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
        QCOMPARE(Form2->cOther->text(), text);
        QCOMPARE(ClickAndRead(Form1->Button22), text);
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        QCOMPARE(ReadAll(s.Ini()), file);
        // Pasted or typed at that length into any edit, also a composed one.
        for (QLineEdit* edit : Form2->findChildren<QLineEdit*>()) {
            edit->setText(text);
            QVERIFY2(edit->text() == text, qPrintable(edit->objectName()));
        }
        QCOMPARE(ClickAndRead(Form1->Button6), text);
        Form2->Button1->click();
        s.Start();
        QCOMPARE(Form2->mUrl->text(), text);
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
        QCOMPARE(Form2->zName->text(), QStringLiteral("typed"));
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
        QCOMPARE(testsupport::Unicode(testsupport::Bytes(ReadAll(s.Ini()))), after);
        // A second save, of another value, keeps the outside change too.
        Form2->mEmail->setText(QStringLiteral("x@y"));
        Form2->Button1->click();
        QVERIFY(g_messages.empty());
        after.replace(QStringLiteral("Email7=info@yamada.example"), QStringLiteral("Email7=x@y"));
        QCOMPARE(testsupport::Unicode(testsupport::Bytes(ReadAll(s.Ini()))), after);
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
        QCOMPARE(Form2->cTelnumb->text(), text);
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
        QCOMPARE(Form2->cOther->text(), QStringLiteral(u"～∥－￠￡￢―"));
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
        QCOMPARE(Form2->zKuOrShi->text(), shown);
        QVERIFY(!shown.contains(QLatin1Char('A')));
        QCOMPARE(ClickAndRead(Form1->Button10), shown);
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
        QCOMPARE(Form2->zName->text(), QStringLiteral("Zoé😀"));
        QCOMPARE(Form2->zFullnam->text(), QStringLiteral("山田Zoé😀"));
        QCOMPARE(ClickAndRead(Form1->findChild<QAbstractButton*>(QStringLiteral("Button14"))),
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
        QCOMPARE(target->text(), lines[0].mid(lines[0].indexOf(QLatin1Char('=')) + 1));
        target->setText(typed);
        Form2->Button1->click();
        QVERIFY2(g_messages.empty(), qPrintable(testsupport::TheSeams().Texts().join('\n')));
        text.replace(lines[0], lines[1]);
        QCOMPARE(ReadAll(s.Ini()), testsupport::Qb(testsupport::FileIn(text, encoding)));
        s.Start();
        QCOMPARE(Form2->findChild<QLineEdit*>(edit)->text(), typed);
    }

    // ---- windows ----
    void mainFormCloseEndsRunWhileSettingsAreVisible() {
        QTemporaryDir dir;
        Application->SetExeNameForTesting(NativePath(dir.path().toStdString() + "/mizuka"));
        bool ended = false;
        {
            TApplication app; // shares the toolkit with the test's own application object
            app.Initialize();
            app.CreateForm(Form1);
            app.CreateForm(Form2);
            QTimer::singleShot(0, [] {
                Form1->Button17->click();
                QVERIFY(Form2->isVisible());
                Form1->close();
            });
            QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // not reached
            app.Run();
            ended = !Form1->isVisible();
        }
        Form1 = nullptr;
        Form2 = nullptr;
        QVERIFY(ended);
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/mizuka.INI"))); // nothing saved
    }

    // The settings window is made right after the bar's first frame, before the first
    // input event if that comes sooner, and whenever something wants it before then; it
    // then holds the profile as when it was made with the bar.
    void settingsWindowMadeAfterTheFirstFrame_data() {
        QTest::addColumn<QString>("first");
        QTest::newRow("the first frame") << "frame";
        QTest::newRow("a key before the first frame") << "key";
        QTest::newRow("a copy item wanted before the first frame") << "copy";
        QTest::newRow("入力... clicked before the first frame") << "click";
    }
    void settingsWindowMadeAfterTheFirstFrame() {
        QFETCH(QString, first);
        testsupport::Windows windows;
        windows.WriteProfile("[全角]\r\nPostn=123-4567\r\n");
        Application->SetExeNameForTesting(NativePath(windows.Exe()));
        TApplication app; // shares the toolkit with the test's own application object
        app.CreateForm(Form1);
        int made = 0;
        Form1->MakeSettingsLater([&app, &made] {
            ++made;
            app.CreateForm(Form2);
        });
        QCOMPARE(made, 0);
        QVERIFY(Form2 == nullptr);
        if (first == QLatin1String("frame")) {
            Form1->show();
            QTRY_VERIFY(Form2 != nullptr);
        } else if (first == QLatin1String("key")) {
            QTest::keyClick(Form1->ComboBox, Qt::Key_A);
            QVERIFY(Form2 != nullptr);
        } else if (first == QLatin1String("copy")) {
            QCOMPARE(Form1->CopyText(Form1->Button1, 1, TextForm::AsIs), QStringLiteral("123-4567"));
        } else {
            Form1->Button17->click();
            QVERIFY(Form2 != nullptr && Form2->isVisible());
        }
        QCOMPARE(Form2->zPostNum->text(), QStringLiteral("123-4567"));
        // Made once, whatever wants it later.
        Form1->FinishStart();
        QCOMPARE(Form1->CopySource(Form1->Button1), Form2->zPostNum);
        QCOMPARE(made, 1);
        Form1->hide();
        Form2->hide();
        Form1 = nullptr;
        Form2 = nullptr;
    }

    void layoutFontsAndPictures() {
        Session s;
        s.Start();
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Mizuka!"));
        QCOMPARE(Form1->size(), QSize(830, 61));
        QCOMPARE(Form1->pos(), QPoint(141, 106));
        QCOMPARE(Form2->windowTitle(), QStringLiteral("データ設定"));
        QCOMPARE(Form2->pos(), QPoint(206, 152));
        QVERIFY(!Form2->cEmail->isVisibleTo(Form2));
        QVERIFY(!Form1->Edit1->isVisibleTo(Form1));
        QCOMPARE(Form1->ComboBox->currentText(), QString());
        // The "＠" between "Email" and "ﾌﾟﾛﾊﾞｲﾀﾞ" is covered by neither.
        const QRect at(Form1->Label3->mapTo(Form1, QPoint(0, 0)), Form1->Label3->size());
        QVERIFY(!at.intersects(Form1->Button3->geometry()));
        QVERIFY(!at.intersects(Form1->Button4->geometry()));

        const std::tuple<QWidget*, const char*, int> fonts[] = {
            {Form1->Button2, "ＭＳ Ｐゴシック", 12},   {Form1->Button17, "ＭＳ Ｐゴシック", 12},
            {Form1->GroupBox3, "ＭＳ Ｐゴシック", 12}, {Form1->Button15, "ＭＳ ゴシック", 11},
            {Form1->Button3, "ＭＳ ゴシック", 11},     {Form1->Label3, "ＭＳ Ｐゴシック", 11},
            {Form2->zPostNum, "ＭＳ Ｐゴシック", 12},  {Form2->Button1, "ＭＳ Ｐゴシック", 12},
        };
        for (const auto& [w, family, px] : fonts) {
            w->ensurePolished();
            QCOMPARE(w->font().family(), SetFace(QString::fromUtf8(family)));
            QCOMPARE(w->font().pixelSize(), px);
            // A Japanese face stands in, never a Chinese one.
            QVERIFY2(QFontInfo(w->font()).family().startsWith(QLatin1String("IPA")),
                     qPrintable(QFontInfo(w->font()).family()));
        }

        // Green behind the panel and inside a group box; buttons keep the style's face.
        const QImage shot = Form1->grab().toImage();
        const QRgb green = qRgb(0, 128, 0);
        QCOMPARE(shot.pixel(Form1->width() - 2, Form1->height() - 2), green);
        QCOMPARE(shot.pixel(Form1->GroupBox3->geometry().topLeft() + QPoint(63, 25)), green);
        QVERIFY(shot.pixel(Form1->Button17->geometry().center() + QPoint(0, 6)) != green);

        const QImage icon = MainIconImage();
        QCOMPARE(icon.size(), QSize(16, 16));
        const QImage site = SiteButtonImage();
        QCOMPARE(site.size(), QSize(23, 17));
        for (const auto& [image, allowed] :
             {std::pair{icon, QList<QRgb>{qRgb(255, 255, 0), qRgb(0, 0, 0)}},
              std::pair{site,
                        QList<QRgb>{qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(255, 0, 0)}}})
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QVERIFY(allowed.contains(image.pixel(x, y)));
        QCOMPARE(icon.pixel(0, 0), qRgb(255, 255, 0));
        const QImage glyph = SiteButtonGlyph();
        QCOMPARE(qAlpha(glyph.pixel(0, 16)), 0);
        QCOMPARE(glyph.pixel(0, 4), qRgb(255, 255, 0)); // the shaft starts at the left edge
        QCOMPARE(Form1->SpeedButton1->accessibleName(), QStringLiteral("サイトを開く"));
        QVERIFY(!Form1->SpeedButton1->isCheckable());
    }

    // The site button draws its picture pixel for pixel: on the 23 x 17 button it covers
    // the button exactly, one pixel down and right while pressed, in its own colours.
    void siteButtonDrawsItsPicture_data() {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("up") << false;
        QTest::newRow("pressed") << true;
    }
    void siteButtonDrawsItsPicture() {
        QFETCH(bool, pressed);
        Session s;
        s.Start();
        auto* button = Form1->SpeedButton1;
        QCOMPARE(button->size(), QSize(23, 17));
        button->setDown(pressed);
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setDown(false);
        const QImage glyph = SiteButtonGlyph();
        const QPoint origin = pressed ? QPoint(1, 1) : QPoint(0, 0);
        int drawn = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QPoint at = origin + QPoint(x, y);
                if (qAlpha(glyph.pixel(x, y)) == 0 || !shot.rect().contains(at)) continue;
                QVERIFY2(shot.pixel(at) == (glyph.pixel(x, y) | 0xFF000000u),
                         qPrintable(QStringLiteral("pixel %1,%2: %3")
                                        .arg(x)
                                        .arg(y)
                                        .arg(shot.pixel(at), 8, 16)));
                ++drawn;
            }
        QVERIFY(drawn > 60); // the arrow, the disc and the stroke
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestWindows, true)

#include "tst_windows.moc"
