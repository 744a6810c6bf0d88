// The copy buttons' conversions: a table of (text, conversion) → result, the parts of
// postal codes and telephone numbers, and the conversions that read the whole item.

#include <QTest>

#include "text/TextForms.h"
#include "TextCompare.h"

using namespace mizuka;

Q_DECLARE_METATYPE(mizuka::TextForm)
Q_DECLARE_METATYPE(mizuka::CopyItem)

class TestTextForms : public QObject {
    Q_OBJECT

private slots:
    void conversions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextForm>("form");
        QTest::addColumn<QString>("expected");
        struct Row {
            TextForm form;
            const char* text;
            const char* expected;
        };
        using F = TextForm;
        const Row rows[] = {
            // 全角カタカナ
            {F::Katakana, "がぱゔ", "ガパヴ"},
            {F::Katakana, "ｶﾞﾊﾟｳﾞ", "ガパヴ"},
            {F::Katakana, "ヴカ", "ヴカ"},
            {F::Katakana, "ぁゃっゎゐゑゕゖ", "ァャッヮヰヱヵヶ"},
            {F::Katakana, "ｧｬｯｰ", "ァャッー"},
            {F::Katakana, "こーぽ", "コーポ"},
            {F::Katakana, "ﾔﾏﾀﾞ･ﾊﾅｺ｢｣｡､", "ヤマダ・ハナコ「」。、"},
            {F::Katakana, "ｱﾞﾟ", "ア゛゜"}, // marks that join nothing stay marks
            {F::Katakana, "東京都みずか区桜町9-9", "東京都ミズカ区桜町9-9"},
            {F::Katakana, "１２ＡＢ　ab 12-", "１２ＡＢ　ab 12-"},
            {F::Katakana, "漢字①㈱￥￣←■¥ﾡ〜", "漢字①㈱￥￣←■¥ﾡ〜"},
            // ひらがな
            {F::Hiragana, "ガパヴ", "がぱゔ"},
            {F::Hiragana, "ｶﾞﾊﾟｳﾞ", "がぱゔ"},
            {F::Hiragana, "ァャッヮヰヱ", "ぁゃっゎゐゑ"},
            {F::Hiragana, "ｧｬｯ", "ぁゃっ"},
            {F::Hiragana, "コーポｺｰﾎﾟ", "こーぽこーぽ"},
            {F::Hiragana, "霞ヶ関一ヵ月", "霞ヶ関一ヵ月"},
            {F::Hiragana, "東京都ミズカ区桜町9-9", "東京都みずか区桜町9-9"},
            {F::Hiragana, "１２ＡＢ　ab 12-", "１２ＡＢ　ab 12-"},
            {F::Hiragana, "漢字①㈱￥￣←■¥ﾡ", "漢字①㈱￥￣←■¥ﾡ"},
            // 半角
            {F::HalfWidth, "がぱゔ", "ｶﾞﾊﾟｳﾞ"},
            {F::HalfWidth, "ガパヴ", "ｶﾞﾊﾟｳﾞ"},
            {F::HalfWidth, "ｶﾞﾊﾟｳﾞ", "ｶﾞﾊﾟｳﾞ"},
            {F::HalfWidth, "ぁゃっゎ", "ｧｬｯﾜ"},
            {F::HalfWidth, "ァャッ", "ｧｬｯ"},
            {F::HalfWidth, "コーポー", "ｺｰﾎﾟｰ"},
            {F::HalfWidth, "「」。、・", "｢｣｡､･"},
            {F::HalfWidth, "ヵヶヰヱヮ", "ｶｹｲｴﾜ"},
            {F::HalfWidth, "ゐゑゕゖ゛゜", "ｲｴｶｹﾞﾟ"},
            {F::HalfWidth, "１２３ＡＢＣａｂｃ！＃（）－＠", "123ABCabc!#()-@"},
            {F::HalfWidth, "山田　花子", "山田 花子"},
            {F::HalfWidth, "東京都みずか区桜町9-9", "東京都ﾐｽﾞｶ区桜町9-9"},
            {F::HalfWidth, "漢字①㈱￥￣￠←■〜ゝヽ", "漢字①㈱￥￣￠←■〜ゝヽ"},
            // 全角
            {F::FullWidth, "ｶﾞﾊﾟｳﾞ", "ガパヴ"},
            {F::FullWidth, "ｧｬｯｰ", "ァャッー"},
            {F::FullWidth, "｢｣｡､･", "「」。、・"},
            {F::FullWidth, "123-4567", "１２３－４５６７"},
            {F::FullWidth, "Ab @ x", "Ａｂ　＠　ｘ"},
            {F::FullWidth, "ﾞ", "゛"},
            {F::FullWidth, "東京都みずか区桜町9-9", "東京都みずか区桜町９－９"},
            {F::FullWidth, "がぱカ漢字", "がぱカ漢字"},
            {F::FullWidth, "¥£¬ﾡ￨→", "¥£¬ﾡ￨→"},
            // ハイフンなし
            {F::NoHyphens, "123-4567", "1234567"},
            {F::NoHyphens, "０９０－１２３４－５６７８", "０９０１２３４５６７８"},
            {F::NoHyphens, "03‐1234−5678―9", "03123456789"},
            {F::NoHyphens, "090ー1234ｰ5678", "09012345678"},
            {F::NoHyphens, "１２３ー４５６７", "１２３４５６７"},
            {F::NoHyphens, "1 ー 2", "12"},
            {F::NoHyphens, "コーポ 101", "コーポ101"},
            {F::NoHyphens, "ﾃﾞｰﾀ1ー", "ﾃﾞｰﾀ1ー"},
            {F::NoHyphens, "ー1 ーa", "ー1ーa"},
            {F::NoHyphens, "山田　花子", "山田花子"},
            {F::NoHyphens, "東京都みずか区桜町9-9", "東京都みずか区桜町99"},
            {F::NoHyphens, "a_b~c～d", "a_b~c～d"},
            // 英数字を半角
            {F::NarrowAlnum, "コーポ桜１０１号室", "コーポ桜101号室"},
            {F::NarrowAlnum, "ＡＢＣ　ｘｙｚ！＠－～", "ABC xyz!@-~"},
            {F::NarrowAlnum, "ﾔﾏﾀﾞ ひらがな カタカナー", "ﾔﾏﾀﾞ ひらがな カタカナー"},
            {F::NarrowAlnum, "漢字￥￣・「」", "漢字￥￣・「」"},
            {F::NarrowAlnum, "１２３ー４５", "123-45"},
            {F::NarrowAlnum, "〒１２３ｰ４５６７ ｺｰﾎﾟ", "〒123-4567 ｺｰﾎﾟ"},
            {F::NarrowAlnum, "電話0ー1、ー2ー", "電話0-1、ー2ー"},
            // 半角・ハイフンなし
            {F::Digits, "１５０－０００１", "1500001"},
            {F::Digits, "〒100-0001", "1000001"},
            {F::Digits, "０９０ー１２３４ー５６７８", "09012345678"},
            {F::Digits, "03 1234　5678", "0312345678"},
            {F::Digits, "1500001", "1500001"},
            // ローマ字: passport spelling
            {F::Romaji, "やまだ", "YAMADA"},
            {F::Romaji, "さとう", "SATO"},
            {F::Romaji, "おおの", "ONO"},
            {F::Romaji, "ゆうこ", "YUKO"},
            {F::Romaji, "とおる", "TORU"},
            {F::Romaji, "しゅうへい", "SHUHEI"},
            {F::Romaji, "けいこ", "KEIKO"},
            {F::Romaji, "いいだ", "IIDA"},
            {F::Romaji, "しんばし", "SHIMBASHI"},
            {F::Romaji, "なんぺい", "NAMPEI"},
            {F::Romaji, "ほんま", "HOMMA"},
            {F::Romaji, "しんいち", "SHINICHI"},
            {F::Romaji, "けんた", "KENTA"},
            {F::Romaji, "はっちょう", "HATCHO"},
            {F::Romaji, "はっとり", "HATTORI"},
            {F::Romaji, "いっしき", "ISSHIKI"},
            {F::Romaji, "きっかわ", "KIKKAWA"},
            {F::Romaji, "きょうこ", "KYOKO"},
            {F::Romaji, "じゅんいち", "JUNICHI"},
            {F::Romaji, "ちゃこ", "CHAKO"},
            {F::Romaji, "りょう", "RYO"},
            {F::Romaji, "ちづる", "CHIZURU"},
            {F::Romaji, "ふじ", "FUJI"},
            {F::Romaji, "つよし", "TSUYOSHI"},
            {F::Romaji, "しずか", "SHIZUKA"},
            {F::Romaji, "を", "O"},
            // A vowel that starts a syllable with the next, or follows a long one, is
            // not merged into a long vowel.
            {F::Romaji, "いのうえ", "INOUE"},
            {F::Romaji, "おおうち", "OUCHI"},
            {F::Romaji, "おおうら", "OURA"},
            {F::Romaji, "かとう いのうえ", "KATO INOUE"},
            {F::Romaji, "イノウエ", "INOUE"},
            {F::Romaji, "ｵｵｳﾁ", "OUCHI"},
            {F::Romaji, "こうい", "KOUI"},
            {F::Romaji, "ヤマダ", "YAMADA"},
            {F::Romaji, "ｻﾄｳ", "SATO"},
            {F::Romaji, "ジョージ", "JOJI"},
            {F::Romaji, "ふぁみ", "FAMI"},
            {F::Romaji, "やまだ　はなこ", "YAMADA HANAKO"},
            {F::Romaji, "あっ", "A"},
            {F::Romaji, "ＡＢＣ", "ABC"},
            {F::Romaji, "山田", ""}, // a kanji has no spelling here
            {F::Romaji, "やまだ1", ""},
            // 左クリック
            {F::AsIs, "〒100-0001", "〒100-0001"},
        };
        const char* names[] = {"katakana", "hiragana", "half",   "full",   "no hyphens",
                               "spaced",   "part 1",   "part 2", "part 3", "narrow",
                               "digits",   "romaji",   "as is"};
        for (const Row& r : rows)
            QTest::addRow("%s: %s", names[static_cast<int>(r.form)], r.text)
                << QString::fromUtf8(r.text) << r.form << QString::fromUtf8(r.expected);
        // Empty text stays empty in every form.
        for (int f = 0; f <= static_cast<int>(F::AsIs); ++f)
            QTest::addRow("%s: empty", names[f]) << QString() << TextForm(f) << QString();
    }
    void conversions() {
        QFETCH(QString, text);
        QFETCH(TextForm, form);
        QFETCH(QString, expected);
        COMPARE_TEXT(ToForm(text, form), expected);
    }

    // 〒 in two parts and telephone numbers in three, always in ASCII digits.
    void parts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("postal");
        QTest::addColumn<QStringList>("phone"); // empty: no parts
        const struct {
            const char* text;
            QStringList postal, phone;
        } rows[] = {
            {"150-0001", {"150", "0001"}, {}},
            {"１５０－０００１", {"150", "0001"}, {}},
            {"〒100‐0001", {"100", "0001"}, {}},
            {"1500001", {"150", "0001"}, {}},
            {"１５００００１", {"150", "0001"}, {}},
            {"150 0001", {"150", "0001"}, {}},
            {"15", {"15", ""}, {}},
            {"", {"", ""}, {}},
            {"03-1234-5678", {"03", "12345678"}, {"03", "1234", "5678"}},
            {"０３－１２３４－５６７８", {"03", "12345678"}, {"03", "1234", "5678"}},
            {"090ー1234ー5678", {"090", "12345678"}, {"090", "1234", "5678"}},
            {"0312345678", {"031", "2345678"}, {}},
            {"03-12345678", {"03", "12345678"}, {}},
            {"+81-3-1234-5678", {"81", "312345678"}, {"03", "1234", "5678"}},
            {"03(1234)5678", {"031", "2345678"}, {"03", "1234", "5678"}},
            {"(03)1234-5678", {"031234", "5678"}, {"03", "1234", "5678"}},
            {"（０３）１２３４－５６７８", {"031234", "5678"}, {"03", "1234", "5678"}},
            {"+81 (0)3-1234-5678", {"8103", "12345678"}, {"03", "1234", "5678"}},
            {"+81(90)1234-5678", {"81901234", "5678"}, {"090", "1234", "5678"}},
            {"+81-03-1234-5678", {"81", "0312345678"}, {"03", "1234", "5678"}},
            {"＋８１－９０－１２３４－５６７８", {"81", "9012345678"}, {"090", "1234", "5678"}},
        };
        for (const auto& r : rows)
            QTest::addRow("%s", r.text) << QString::fromUtf8(r.text) << r.postal << r.phone;
    }
    void parts() {
        QFETCH(QString, text);
        QFETCH(QStringList, postal);
        QFETCH(QStringList, phone);
        const auto [first, second] = PostalParts(text);
        COMPARE_TEXT((QStringList{first, second}), postal);
        const auto parts = PhoneParts(text);
        QCOMPARE(parts.has_value(), !phone.isEmpty());
        if (parts) COMPARE_TEXT((QStringList{(*parts)[0], (*parts)[1], (*parts)[2]}), phone);
    }

    // The conversions that read the item: readings in the 全角 script, names with a blank,
    // romaji from the furigana page, and which items offer which entries.
    void items_data() {
        QTest::addColumn<CopyItem>("item");
        QTest::addColumn<TextForm>("form");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("expected");
        using F = TextForm;
        using K = ItemKind;
        const auto u = [](const char* s) { return QString::fromUtf8(s); };
        const CopyItem family{K::Family, Script::Zenkaku, u("山田"), u("やまだ"), {}, {}, {}, {}};
        const CopyItem noReading{K::Family, Script::Zenkaku, u("山田"), {}, {}, {}, {}, {}};
        const CopyItem kanaNoReading{K::Given, Script::Zenkaku, u("ハナコ"), {}, {}, {}, {}, {}};
        const CopyItem town{K::Address, Script::Zenkaku, u("千代田1-1"), u("ちよだ1-1"), {}, {}, {}, {}};
        const CopyItem townFurigana{K::Address, Script::Furigana, u("ちよだ1-1"), u("ちよだ1-1"), {}, {}, {}, {}};
        const auto name = [&](Script script, const char* family, const char* given) {
            return CopyItem{K::FullName, script,   u(family) + u(given), u("やまだはなこ"),
                            u(family),   u(given), u("やまだ"),          u("はなこ")};
        };
        CopyItem nameNoFurigana = name(Script::Zenkaku, "山田", "花子");
        nameNoFurigana.reading = nameNoFurigana.familyReading = nameNoFurigana.givenReading = {};
        CopyItem nameKanjiFurigana = name(Script::Zenkaku, "山田", "花子");
        nameKanjiFurigana.givenReading = u("花子");
        CopyItem familyOnly = name(Script::Zenkaku, "山田", "");
        familyOnly.givenReading = {};
        // The owner's own spellings of 氏 and 名.
        const auto own = [&](CopyItem item, const char* family, const char* given) {
            if (item.kind == K::FullName) {
                item.familyRomaji = u(family);
                item.givenRomaji = u(given);
            } else {
                item.romaji = u(item.kind == K::Family ? family : given);
            }
            return item;
        };
        const CopyItem matsuura{K::Family, Script::Zenkaku, u("松浦"), u("まつうら"), {}, {}, {}, {}};
        const CopyItem yuko{K::Given, Script::Furigana, u("ゆうこ"), u("ゆうこ"), {}, {}, {}, {}};
        const CopyItem postal{K::Postal, Script::Zenkaku, u("〒１５０－０００１"), {}, {}, {}, {}, {}};
        const CopyItem postalBare{K::Postal, Script::Katakana, u("1500001"), {}, {}, {}, {}, {}};
        const CopyItem phone{K::Phone, Script::Zenkaku, u("03-1234-5678"), {}, {}, {}, {}, {}};
        const CopyItem phoneBare{K::Phone, Script::Zenkaku, u("0312345678"), {}, {}, {}, {}, {}};
        const auto phoneOf = [&](const char* text) {
            return CopyItem{K::Phone, Script::Zenkaku, u(text), {}, {}, {}, {}, {}};
        };
        const CopyItem mail{K::Other, Script::Zenkaku, u("ｈａｎａｋｏ＠example.jp"), {}, {}, {}, {}, {}};
        const struct {
            const char* name;
            CopyItem item;
            F form;
            bool offered;
            const char* expected;
        } rows[] = {
            {"氏 全角 katakana", family, F::Katakana, true, "ヤマダ"},
            {"氏 全角 hiragana", family, F::Hiragana, true, "やまだ"},
            {"氏 全角 half", family, F::HalfWidth, true, "ﾔﾏﾀﾞ"},
            {"氏 全角 full", family, F::FullWidth, true, "山田"},
            {"氏 全角 as is", family, F::AsIs, true, "山田"},
            {"氏 全角 romaji", family, F::Romaji, true, "YAMADA"},
            {"氏 without reading katakana", noReading, F::Katakana, true, ""},
            {"氏 without reading romaji", noReading, F::Romaji, true, ""},
            {"名 in kana without reading", kanaNoReading, F::Hiragana, true, "はなこ"},
            {"町 全角 katakana", town, F::Katakana, true, "チヨダ1-1"},
            {"町 全角 no hyphens", town, F::NoHyphens, true, "千代田11"},
            {"町 振り katakana", townFurigana, F::Katakana, true, "チヨダ1-1"},
            {"町 romaji", town, F::Romaji, false, ""},
            {"町 spaced", town, F::Spaced, false, ""},
            {"名前 全角 spaced", name(Script::Zenkaku, "山田", "花子"), F::Spaced, true, "山田　花子"},
            {"名前 振り spaced", name(Script::Furigana, "やまだ", "はなこ"), F::Spaced, true, "やまだ　はなこ"},
            {"名前 ｶﾀｶﾅ spaced", name(Script::Katakana, "ﾔﾏﾀﾞ", "ﾊﾅｺ"), F::Spaced, true, "ﾔﾏﾀﾞ ﾊﾅｺ"},
            {"名前 family only spaced", familyOnly, F::Spaced, true, "山田"},
            {"名前 全角 katakana", name(Script::Zenkaku, "山田", "花子"), F::Katakana, true, "ヤマダハナコ"},
            {"名前 全角 romaji", name(Script::Zenkaku, "山田", "花子"), F::Romaji, true, "YAMADA HANAKO"},
            {"名前 ｶﾀｶﾅ romaji", name(Script::Katakana, "ﾔﾏﾀﾞ", "ﾊﾅｺ"), F::Romaji, true, "YAMADA HANAKO"},
            {"名前 family only romaji", familyOnly, F::Romaji, true, ""},
            {"氏 owner's romaji", own(matsuura, "MATSUURA", ""), F::Romaji, true, "MATSUURA"},
            {"氏 owner's romaji in small letters", own(matsuura, " matsuura ", ""), F::Romaji, true,
             "MATSUURA"},
            {"氏 owner's romaji with sign", own(matsuura, "O'Neil-Smith", ""), F::Romaji, true,
             "O'NEIL-SMITH"},
            {"氏 owner's romaji not romaji", own(matsuura, "まつうら", ""), F::Romaji, true, ""},
            {"名 owner's romaji", own(yuko, "", "Yuuko"), F::Romaji, true, "YUUKO"},
            {"名前 owner's romaji of both", own(name(Script::Zenkaku, "山田", "花子"), "Matsuura", "Yuuko"),
             F::Romaji, true, "MATSUURA YUUKO"},
            {"名前 owner's romaji of 名", own(name(Script::Katakana, "ﾔﾏﾀﾞ", "ﾊﾅｺ"), "", "Hannah"), F::Romaji,
             true, "YAMADA HANNAH"},
            {"名前 owner's romaji without furigana", own(nameNoFurigana, "YAMADA", "HANAKO"),
             F::Romaji, true, "YAMADA HANAKO"},
            {"名前 owner's 氏 alone", own(familyOnly, "YAMADA", ""), F::Romaji, true, ""},
            {"名前 no furigana romaji", nameNoFurigana, F::Romaji, true, ""},
            {"名前 no furigana katakana", nameNoFurigana, F::Katakana, true, ""},
            {"名前 kanji furigana romaji", nameKanjiFurigana, F::Romaji, true, ""},
            {"〒 part 1", postal, F::FirstPart, true, "150"},
            {"〒 part 2", postal, F::SecondPart, true, "0001"},
            {"〒 part 3", postal, F::ThirdPart, false, ""},
            {"〒 digits", postal, F::Digits, true, "1500001"},
            {"〒 katakana of digits", postal, F::Katakana, true, "〒１５０－０００１"},
            {"〒 bare part 1", postalBare, F::FirstPart, true, "150"},
            {"〒 bare part 2", postalBare, F::SecondPart, true, "0001"},
            {"〒 romaji", postal, F::Romaji, false, ""},
            {"電話 part 1", phone, F::FirstPart, true, "03"},
            {"電話 part 2", phone, F::SecondPart, true, "1234"},
            {"電話 part 3", phone, F::ThirdPart, true, "5678"},
            {"電話 digits", phone, F::Digits, true, "0312345678"},
            {"電話 without hyphens part 1", phoneBare, F::FirstPart, false, ""},
            {"電話 without hyphens part 3", phoneBare, F::ThirdPart, false, ""},
            {"電話 spaced", phone, F::Spaced, false, ""},
            {"電話 parentheses part 2", phoneOf("03(1234)5678"), F::SecondPart, true, "1234"},
            {"電話 parentheses no hyphens", phoneOf("03(1234)5678"), F::NoHyphens, true,
             "0312345678"},
            {"電話 parentheses digits", phoneOf("(03)1234-5678"), F::Digits, true, "0312345678"},
            {"電話 +81 part 1", phoneOf("+81-3-1234-5678"), F::FirstPart, true, "03"},
            {"電話 +81 no hyphens", phoneOf("+81-3-1234-5678"), F::NoHyphens, true, "0312345678"},
            {"電話 +81 (0) digits", phoneOf("+81 (0)3-1234-5678"), F::Digits, true, "0312345678"},
            {"電話 wide +81 no hyphens", phoneOf("＋８１－３－１２３４－５６７８"), F::NoHyphens,
             true, "０３１２３４５６７８"},
            {"電話 wide +81 digits", phoneOf("＋８１－３－１２３４－５６７８"), F::Digits, true,
             "0312345678"},
            {"電話 narrow", phoneOf("０３ー１２３４ー５６７８"), F::NarrowAlnum, true,
             "03-1234-5678"},
            {"mail narrow", mail, F::NarrowAlnum, true, "hanako@example.jp"},
            {"mail digits", mail, F::Digits, false, ""},
            {"mail parts", mail, F::FirstPart, false, ""},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.item << r.form << r.offered << QString::fromUtf8(r.expected);
    }
    void items() {
        QFETCH(CopyItem, item);
        QFETCH(TextForm, form);
        QFETCH(bool, offered);
        QFETCH(QString, expected);
        QCOMPARE(Offers(item, form), offered);
        COMPARE_TEXT(Convert(item, form), expected);
    }
};

QTEST_APPLESS_MAIN(TestTextForms)

#include "tst_textforms.moc"
