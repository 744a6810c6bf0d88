// The copy buttons' conversions: one table of (text, conversion) → result.

#include <QTest>

#include "TextForms.h"

using namespace mizuka;

Q_DECLARE_METATYPE(mizuka::TextForm)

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
        };
        const char* names[] = {"katakana", "hiragana", "half", "full", "no hyphens"};
        for (const Row& r : rows)
            QTest::addRow("%s: %s", names[static_cast<int>(r.form)], r.text)
                << QString::fromUtf8(r.text) << r.form << QString::fromUtf8(r.expected);
        // Empty text stays empty in every form.
        for (int f = 0; f < 5; ++f)
            QTest::addRow("%s: empty", names[f]) << QString() << TextForm(f) << QString();
    }
    void conversions() {
        QFETCH(QString, text);
        QFETCH(TextForm, form);
        QFETCH(QString, expected);
        QCOMPARE(ToForm(text, form), expected);
    }
};

QTEST_APPLESS_MAIN(TestTextForms)

#include "tst_textforms.moc"
