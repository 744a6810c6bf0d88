// The host's values of the profile's items: a few that show the joins, the readings and
// the conversions, then every item × script × form against what the main bar's copy menu
// gives for the same file (code page 932, and UTF-8 with a character the code page lacks).

#include <QTest>

#include "browser/ProfileItems.h"
#include "core/CodePage.h"
#include "core/ProfileLocation.h"
#include "gui/FrmMizuka.h"
#include "text/CopyItems.h"
#include "TextCompare.h"
#include "Windows.h"

using namespace mizuka;

namespace {

ProfileLocation LocationOf(const testsupport::Windows& w) {
    ProfileLocation where;
    where.file = NativePath(w.Ini().toStdString());
    where.folder = NativePath(w.dir.path().toStdString() + "/");
    return where;
}

TProfileItems ItemsOf(const ProfileLocation& where) {
    ProfileFile file;
    const Profile profile = LoadProfile(where, &file);
    return TProfileItems(profile, file);
}

// The UTF-8 profile: the family name holds 𠮷, which code page 932 has not.
const char* const Utf8Profile =
    "\xEF\xBB\xBF[全角]\r\nPostn=〒100-0001\r\nTodou=東京都\r\nKushi=千代田区\r\nMachi=千代田1-1\r\n"
    "Mansh=ハイツ101\r\nSeinm=𠮷田\r\nNamem=花子\r\n"
    "[ふりがな]\r\nPostn=\r\nTodou=とうきょうと\r\nKushi=ちよだく\r\nMachi=ちよだ\r\n"
    "Mansh=はいつ\r\nSeinm=よしだ\r\nNamem=はなこ\r\n"
    "[ｶﾀｶﾅ]\r\nPostn=\r\nTodou=ﾄｳｷｮｳﾄ\r\nKushi=ﾁﾖﾀﾞｸ\r\nMachi=ﾁﾖﾀﾞ\r\nMansh=ﾊｲﾂ\r\n"
    "Seinm=ﾖｼﾀﾞ\r\nNamem=ﾊﾅｺ\r\n"
    "[連絡]\r\nTelpo=(03)1111-2222\r\nKeipo=+81-90-3333-4444\r\nEmai1=hanako\r\nEmai2=example.jp\r\n"
    "Url11=https://hanako.example/\r\nOther=メモ\r\nPfile=pw.dat\r\n"
    "[会社]\r\nPanynam=𠮷田商事\r\nPostnam=営業部\r\nSectnam=第一課\r\nTelnumb=03-5555-6666\r\n"
    "Faxnumb=03-7777-8888\r\nEmail7=info@yoshida.example\r\nUrl777=https://yoshida.example/\r\n"
    "[ローマ字]\r\nSeinm=Yosida\r\nNamem=\r\n"; // the owner spells it otherwise

} // namespace

class TestProfileItems : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    void values_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("script");
        QTest::addColumn<TextForm>("form");
        QTest::addColumn<QString>("value");
        const auto row = [](const char* tag, int item, int script, TextForm form, const char* value) {
            QTest::newRow(tag) << item << script << form << QString::fromUtf8(value);
        };
        row("全住所, joined", copyitem::Address, 1, TextForm::AsIs, "東京都千代田区千代田1-1皇居ハイツ101");
        row("全住所 振り, joined in its script", copyitem::Address, 2, TextForm::AsIs,
            "とうきょうとちよだくちよだ1こうきょはいつ");
        row("Email(E), joined at the @", copyitem::EmailWhole, 1, TextForm::AsIs, "hanako@example.jp");
        row("名前 ｶﾀｶﾅ with a blank", copyitem::FullName, 3, TextForm::Spaced, "ﾔﾏﾀﾞ ﾊﾅｺ");
        row("名前 in romaji from the readings", copyitem::FullName, 1, TextForm::Romaji, "YAMADA HANAKO");
        row("都道府県 in katakana from its reading", copyitem::Todoufu, 1, TextForm::Katakana, "トウキョウト");
        row("〒's last four digits", copyitem::Postal, 1, TextForm::SecondPart, "0001");
        row("〒 as digits", copyitem::Postal, 1, TextForm::Digits, "1000001");
        row("電話's area code", copyitem::Tel, 1, TextForm::FirstPart, "03");
        row("a fixed item ignores the script", copyitem::Mobile, 3, TextForm::NoHyphens, "09033334444");
        row("a form the item has not", copyitem::Company, 1, TextForm::FirstPart, "");
    }
    void values() {
        QFETCH(int, item);
        QFETCH(int, script);
        QFETCH(TextForm, form);
        QFETCH(QString, value);
        testsupport::Windows w;
        w.WriteProfile(testsupport::DistinctProfile);
        COMPARE_TEXT(ItemsOf(LocationOf(w)).Value(item, Script(script), form), value);
    }

    void aRowTheFileLacksIsEmpty() {
        // The bar shows the placeholder 会社名; a form gets nothing of it.
        testsupport::Windows w;
        w.WriteProfile("[全角]\r\nSeinm=山田\r\n");
        const TProfileItems items = ItemsOf(LocationOf(w));
        COMPARE_TEXT(items.Value(copyitem::Company, Script::Zenkaku, TextForm::AsIs), QString());
        COMPARE_TEXT(items.Value(copyitem::Family, Script::Zenkaku, TextForm::AsIs), QStringLiteral("山田"));
    }

    void everyValueIsTheCopyMenus_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("code page 932") << QByteArray::fromStdString(Cp932Literal(testsupport::DistinctProfile));
        QTest::newRow("UTF-8 with 𠮷") << QByteArray(Utf8Profile);
    }
    void everyValueIsTheCopyMenus() {
        QFETCH(QByteArray, file);
        testsupport::Windows w;
        testsupport::WriteAll(w.Ini(), file);
        w.Start();
        const TProfileItems items = ItemsOf(LocationOf(w));
        for (int item = 0; item < FillItemCount; ++item) {
            const int scripts = FillItems()[std::size_t(item)].scripted ? 3 : 1;
            for (int script = 1; script <= scripts; ++script) {
                const QAbstractButton* button = w.form1->ItemButton(item);
                const QString where =
                    TProfileItems::Caption(item, Script(script), TextForm::AsIs) + QStringLiteral(" / ");
                COMPARE_TEXT(items.Value(item, Script(script), TextForm::AsIs),
                             w.form1->CopyText(button, script, TextForm::AsIs));
                for (const CopyFormRow& entry : CopyFormTable) {
                    if (entry.caption == nullptr) continue;
                    const QString host = items.Value(item, Script(script), entry.form);
                    const QString bar = w.form1->CopyText(button, script, entry.form);
                    if (host != bar)
                        QFAIL(qPrintable(where + FormName(entry) + ": " + host + " ≠ " + bar));
                }
            }
        }
    }

    void selectOptions_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("chosen");
        const QStringList prefectures{"選択してください", "北海道", "京都", "東京", "大阪府"};
        QTest::newRow("東京都 picks 東京") << "東京都" << int(copyitem::Todoufu) << prefectures << "東京";
        QTest::newRow("東京都 picks 東京都")
            << "東京都" << int(copyitem::Todoufu) << QStringList{"東京", "東京都"} << "東京都";
        QTest::newRow("京都府 picks 京都") << "京都府" << int(copyitem::Todoufu) << prefectures << "京都";
        QTest::newRow("大阪 picks 大阪府") << "大阪" << int(copyitem::Todoufu) << prefectures << "大阪府";
        QTest::newRow("北海道 is whole") << "北海道" << int(copyitem::Todoufu) << prefectures << "北海道";
        QTest::newRow("no 神奈川県") << "神奈川県" << int(copyitem::Todoufu) << prefectures << "";
        QTest::newRow("blanks and width aside")
            << "ＡＢＣ 商事" << int(copyitem::Company) << QStringList{"ABC商事", "XYZ"} << "ABC商事";
        QTest::newRow("no suffix rule beyond prefectures")
            << "東京都" << int(copyitem::Company) << QStringList{"東京"} << "";
    }
    void selectOptions() {
        QFETCH(QString, value);
        QFETCH(int, item);
        QFETCH(QStringList, options);
        QFETCH(QString, chosen);
        std::vector<FieldOption> list;
        for (int i = 0; i < options.size(); ++i) list.push_back({QString::number(i), options[i]});
        const std::optional<FieldOption> got = OptionFor(list, value, item);
        COMPARE_TEXT(got ? got->text : QString(), chosen);
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestProfileItems, true)

#include "tst_profileitems.moc"
