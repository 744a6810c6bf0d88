// The words of Japanese form labels, the autocomplete tokens and the attribute names the
// classifier knows, and the scanners that find them. The tables are read once into an
// index by first character; nothing here is compiled per field.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <QSet>

#include "browser/FieldRules.h"
#include "text/TextForms.h"

namespace mizuka::fieldrules {

namespace {

using C = Concept;

// A mark of its own for the words whose first character must not continue a word of the
// same script (名 in 物件名, 姓 in 同姓, メイ in メイン): they stand alone or after 姓・.
constexpr std::uint32_t Alone = 1u << 31;

struct Row {
    const char16_t* text; // as MatchText gives it: ASCII in lower case, no blanks
    Concept about;
    std::uint32_t marks;
};

constexpr std::uint32_t ReadFull = Reading | KanaFull | KanaWritten;
constexpr std::uint32_t ReadHira = Reading | KanaHira | KanaWritten;

// Longer words win over the shorter ones they hold (会社名 over 名, 携帯可 over 携帯), so
// a word that only keeps a shorter one from matching is listed as Neutral.
constexpr Row Rows[] = {
    // 〒
    {u"郵便番号", C::Postal, 0}, {u"〒", C::Postal, 0}, {u"郵便", C::Postal, 0},
    {u"ゆうびんばんごう", C::Postal, 0}, {u"zip", C::Postal, 0}, {u"zipcode", C::Postal, 0},
    {u"postalcode", C::Postal, 0}, {u"postcode", C::Postal, 0},
    {u"前3桁", C::None, Part1}, {u"上3桁", C::None, Part1}, {u"後4桁", C::None, Part2},
    {u"下4桁", C::None, Part2},
    // address
    {u"都道府県", C::Prefecture, 0}, {u"都道府県名", C::Prefecture, 0},
    {u"とどうふけん", C::Prefecture, 0}, {u"prefecture", C::Prefecture, 0},
    {u"市区町村", C::City, 0}, {u"市区町村名", C::City, 0}, {u"区市町村", C::City, 0},
    {u"市町村", C::City, 0}, {u"市区郡", C::City, 0}, {u"市区", C::City, 0},
    {u"市・区", C::City, 0}, {u"区・市", C::City, 0}, {u"市郡", C::City, 0},
    {u"市名", C::City, 0}, {u"city", C::City, 0},
    {u"町名", C::Town, 0}, {u"番地", C::Town, 0}, {u"町域", C::Town, 0}, {u"丁目", C::Town, 0},
    {u"町名番地", C::Town, 0}, {u"番地以降", C::Town, 0}, {u"地番", C::Town, 0},
    {u"street", C::Town, 0},
    {u"建物名", C::Building, 0}, {u"建物", C::Building, 0}, {u"マンション名", C::Building, 0},
    {u"マンション", C::Building, 0}, {u"ビル名", C::Building, 0},
    {u"アパート名", C::Building, 0}, {u"アパート", C::Building, 0},
    {u"部屋番号", C::Building, 0}, {u"号室", C::Building, 0}, {u"building", C::Building, 0},
    {u"apartment", C::Building, 0},
    {u"住所", C::Address, 0}, {u"ご住所", C::Address, 0}, {u"現住所", C::Address, 0},
    {u"所在地", C::Address, 0}, {u"じゅうしょ", C::Address, 0}, {u"address", C::Address, 0},
    {u"本籍", C::NoItem, 0},
    // names
    {u"氏名", C::FullName, 0}, {u"お名前", C::FullName, 0}, {u"おなまえ", C::FullName, 0},
    {u"名前", C::FullName, 0}, {u"なまえ", C::FullName, 0}, {u"姓名", C::FullName, 0},
    {u"フルネーム", C::FullName, 0}, {u"口座名義", C::FullName, 0},
    {u"名義人", C::FullName, 0}, {u"名義", C::FullName, 0}, {u"者名", C::FullName, 0},
    {u"担当者", C::FullName, 0}, {u"担当者名", C::FullName, 0}, {u"申込者", C::FullName, 0},
    {u"宛名", C::FullName, 0}, {u"受取人", C::FullName, 0}, {u"name", C::FullName, 0},
    {u"fullname", C::FullName, 0}, {u"yourname", C::FullName, 0},
    {u"代表者", C::NoItem, 0}, {u"代表者名", C::NoItem, 0}, {u"会員名", C::NoItem, 0},
    {u"姓", C::Family, Alone}, {u"氏", C::Family, Alone}, {u"苗字", C::Family, 0},
    {u"名字", C::Family, 0}, {u"みょうじ", C::Family, 0}, {u"lastname", C::Family, 0},
    {u"familyname", C::Family, 0}, {u"surname", C::Family, 0},
    {u"名", C::Given, Alone}, {u"下の名前", C::Given, 0}, {u"firstname", C::Given, 0},
    {u"givenname", C::Given, 0},
    {u"セイ", C::Family, ReadFull | Alone}, {u"メイ", C::Given, ReadFull | Alone},
    {u"旧姓", C::NoItem, 0}, {u"ニックネーム", C::NoItem, 0}, {u"nickname", C::NoItem, 0},
    {u"ハンドルネーム", C::NoItem, 0}, {u"ペンネーム", C::NoItem, 0}, {u"表示名", C::NoItem, 0},
    {u"姓と名の間", C::None, Spaced}, {u"姓名の間", C::None, Spaced},
    {u"氏と名の間", C::None, Spaced}, {u"名称", C::None, Neutral}, {u"名刺", C::None, Neutral},
    {u"メイン", C::None, Neutral},
    // readings and scripts
    {u"フリガナ", C::None, ReadFull}, {u"フリカナ", C::None, ReadFull},
    {u"ふりがな", C::None, ReadHira}, {u"カナ", C::None, ReadFull | Alone},
    {u"かな", C::None, ReadHira}, {u"よみがな", C::None, ReadHira},
    {u"ヨミガナ", C::None, ReadFull}, {u"よみ", C::None, ReadHira}, {u"ヨミ", C::None, ReadFull},
    {u"読みがな", C::None, ReadHira}, {u"読み仮名", C::None, Reading},
    {u"振り仮名", C::None, Reading}, {u"ふり仮名", C::None, Reading},
    {u"フリ仮名", C::None, Reading}, {u"kana", C::None, Reading}, {u"furigana", C::None, Reading},
    {u"カタカナ", C::None, ReadFull | KanaHint}, {u"片仮名", C::None, Reading | KanaFull | KanaHint},
    {u"全角カナ", C::None, Reading | KanaFull | KanaHint},
    {u"全角カタカナ", C::None, Reading | KanaFull | KanaHint},
    {u"半角カナ", C::None, Reading | KanaHalf | KanaHint},
    {u"半角カタカナ", C::None, Reading | KanaHalf | KanaHint},
    {u"ひらがな", C::None, Reading | KanaHira | KanaHint},
    {u"全角ひらがな", C::None, Reading | KanaHira | KanaHint},
    {u"平仮名", C::None, Reading | KanaHira | KanaHint},
    {u"ローマ字", C::None, Romaji}, {u"半角ローマ字", C::None, Romaji},
    {u"半角英字", C::None, Romaji}, {u"英字", C::None, Romaji},
    {u"アルファベット", C::None, Romaji}, {u"romaji", C::None, Romaji},
    {u"半角", C::None, HalfHint}, {u"全角", C::None, FullHint},
    {u"半角数字", C::None, NarrowHint}, {u"半角英数", C::None, NarrowHint},
    {u"半角英数字", C::None, NarrowHint}, {u"数字は半角", C::None, NarrowHint},
    {u"半角不可", C::None, FullHint}, {u"全角不可", C::None, NarrowHint},
    {u"ハイフンなし", C::None, NoHyphen}, {u"ハイフン無し", C::None, NoHyphen},
    {u"ハイフン不要", C::None, NoHyphen}, {u"ハイフンは不要", C::None, NoHyphen},
    {u"ハイフンを除く", C::None, NoHyphen}, {u"ハイフンを除いて", C::None, NoHyphen},
    {u"ハイフン抜き", C::None, NoHyphen}, {u"ハイフンを入れず", C::None, NoHyphen},
    {u"ハイフンを入れない", C::None, NoHyphen}, {u"ハイフン(-)なし", C::None, NoHyphen},
    {u"ハイフン省略", C::None, NoHyphen}, {u"-なし", C::None, NoHyphen},
    {u"-不要", C::None, NoHyphen}, {u"-無し", C::None, NoHyphen},
    {u"ハイフンあり", C::None, WithHyphen}, {u"ハイフン有り", C::None, WithHyphen},
    {u"ハイフン付き", C::None, WithHyphen}, {u"ハイフンを含む", C::None, WithHyphen},
    {u"ハイフンを含めて", C::None, WithHyphen}, {u"ハイフンを入れて", C::None, WithHyphen},
    {u"ハイフン(-)あり", C::None, WithHyphen}, {u"ハイフン区切り", C::None, WithHyphen},
    {u"-あり", C::None, WithHyphen},
    {u"スペース", C::None, Spaced}, {u"空白", C::None, Spaced}, {u"スペースあり", C::None, Spaced},
    {u"スペースなし", C::None, NoSpace}, {u"スペース無し", C::None, NoSpace},
    {u"スペース不要", C::None, NoSpace}, {u"スペースは不要", C::None, NoSpace},
    {u"スペースを入れず", C::None, NoSpace}, {u"スペースを入れない", C::None, NoSpace},
    {u"空白なし", C::None, NoSpace}, {u"空白不要", C::None, NoSpace},
    {u"空白を入れず", C::None, NoSpace}, {u"詰めて", C::None, NoSpace},
    // contact
    {u"電話番号", C::Phone, 0}, {u"電話", C::Phone, 0}, {u"でんわ", C::Phone, 0},
    {u"tel", C::Phone, 0}, {u"phone", C::Phone, 0}, {u"telephone", C::Phone, 0},
    {u"自宅電話", C::Phone, 0}, {u"固定電話", C::Phone, 0}, {u"自宅", C::None, Neutral},
    {u"携帯可", C::None, Neutral}, {u"携帯も可", C::None, Neutral},
    {u"携帯でも可", C::None, Neutral}, {u"携帯電話可", C::None, Neutral},
    {u"携帯電話も可", C::None, Neutral}, {u"携帯電話でも可", C::None, Neutral},
    {u"携帯不可", C::None, Neutral},
    {u"携帯電話", C::Mobile, 0}, {u"携帯番号", C::Mobile, 0}, {u"携帯", C::Mobile, 0},
    {u"ケータイ", C::Mobile, 0}, {u"mobile", C::Mobile, 0}, {u"cellphone", C::Mobile, 0},
    {u"fax", C::Fax, 0}, {u"ファックス", C::Fax, 0}, {u"ファクス", C::Fax, 0},
    {u"ファクシミリ", C::Fax, 0},
    {u"市外局番", C::Phone, Part1}, {u"市内局番", C::Phone, Part2},
    {u"加入者番号", C::Phone, Part3},
    {u"メールアドレス", C::Email, 0}, {u"メール", C::Email, 0}, {u"eメール", C::Email, 0},
    {u"e-mail", C::Email, 0}, {u"email", C::Email, 0}, {u"mail", C::Email, 0},
    {u"mailaddress", C::Email, 0}, {u"e-mailaddress", C::Email, 0},
    {u"emailaddress", C::Email, 0}, {u"pcメール", C::Email, 0},
    {u"携帯メール", C::NoItem, 0}, {u"携帯メールアドレス", C::NoItem, 0},
    {u"メールマガジン", C::NoItem, 0}, {u"メルマガ", C::NoItem, 0},
    {u"メール配信", C::NoItem, 0},
    {u"確認用", C::None, Confirm}, {u"確認", C::None, Confirm}, {u"再入力", C::None, Confirm},
    {u"再度", C::None, Confirm}, {u"もう一度", C::None, Confirm}, {u"もう1度", C::None, Confirm},
    {u"確認のため", C::None, Confirm}, {u"confirm", C::None, Confirm},
    {u"confirmation", C::None, Confirm}, {u"retype", C::None, Confirm},
    {u"re-enter", C::None, Confirm}, {u"again", C::None, Confirm},
    {u"url", C::Url, 0}, {u"ホームページ", C::Url, 0}, {u"hp", C::Url, 0},
    {u"ウェブサイト", C::Url, 0}, {u"webサイト", C::Url, 0}, {u"webページ", C::Url, 0},
    {u"website", C::Url, 0}, {u"homepage", C::Url, 0},
    // company
    {u"会社名", C::Company, CompanyWord}, {u"勤務先名", C::Company, CompanyWord},
    {u"企業名", C::Company, CompanyWord}, {u"法人名", C::Company, CompanyWord},
    {u"団体名", C::Company, CompanyWord}, {u"会社名称", C::Company, CompanyWord},
    {u"勤務先名称", C::Company, CompanyWord}, {u"貴社名", C::Company, CompanyWord},
    {u"御社名", C::Company, CompanyWord}, {u"組織名", C::Company, CompanyWord},
    {u"companyname", C::Company, CompanyWord}, {u"organization", C::Company, CompanyWord},
    {u"勤務先", C::None, CompanyWord}, {u"お勤め先", C::None, CompanyWord},
    {u"勤め先", C::None, CompanyWord}, {u"会社", C::None, CompanyWord},
    {u"職場", C::None, CompanyWord}, {u"法人", C::None, CompanyWord},
    {u"企業", C::None, CompanyWord}, {u"貴社", C::None, CompanyWord},
    {u"御社", C::None, CompanyWord}, {u"company", C::None, CompanyWord},
    {u"部署名", C::Department, 0}, {u"部署", C::Department, 0},
    {u"所属部署", C::Department, 0}, {u"部門", C::Department, 0},
    {u"部門名", C::Department, 0}, {u"department", C::Department, 0},
    {u"課名", C::Section, 0},
    {u"役職", C::NoItem, 0}, {u"役職名", C::NoItem, 0}, {u"職業", C::NoItem, 0},
    {u"業種", C::NoItem, 0}, {u"年収", C::NoItem, 0},
    // login
    {u"id", C::LoginId, 0}, {u"ログインid", C::LoginId, 0}, {u"ユーザーid", C::LoginId, 0},
    {u"ユーザid", C::LoginId, 0}, {u"ユーザー名", C::LoginId, 0}, {u"ユーザ名", C::LoginId, 0},
    {u"ユーザーネーム", C::LoginId, 0}, {u"ログイン名", C::LoginId, 0},
    {u"ログイン", C::LoginId, 0}, {u"アカウント", C::LoginId, 0},
    {u"アカウント名", C::LoginId, 0}, {u"会員id", C::LoginId, 0}, {u"username", C::LoginId, 0},
    {u"userid", C::LoginId, 0}, {u"loginid", C::LoginId, 0}, {u"login", C::LoginId, 0},
    {u"パスワード", C::Password, 0}, {u"ログインパスワード", C::Password, 0},
    {u"現在のパスワード", C::Password, 0}, {u"password", C::Password, 0},
    {u"currentpassword", C::Password, 0},
    {u"新しいパスワード", C::Password, NewSecret}, {u"新パスワード", C::Password, NewSecret},
    {u"newpassword", C::Password, NewSecret}, {u"新しい", C::None, NewSecret},
    {u"暗証番号", C::NoItem, 0}, {u"ワンタイムパスワード", C::NoItem, 0},
    {u"認証コード", C::NoItem, 0}, {u"確認コード", C::NoItem, 0}, {u"画像認証", C::NoItem, 0},
    // what no item holds
    {u"生年月日", C::NoItem, 0}, {u"誕生日", C::NoItem, 0}, {u"生年", C::NoItem, 0},
    {u"birthday", C::NoItem, 0}, {u"性別", C::NoItem, 0}, {u"gender", C::NoItem, 0},
    {u"年齢", C::NoItem, 0}, {u"age", C::NoItem, 0}, {u"国籍", C::NoItem, 0},
    {u"国名", C::NoItem, 0}, {u"国・地域", C::NoItem, 0}, {u"country", C::NoItem, 0},
    {u"お客様番号", C::NoItem, 0}, {u"会員番号", C::NoItem, 0},
    {u"契約者番号", C::NoItem, 0}, {u"顧客番号", C::NoItem, 0}, {u"口座番号", C::NoItem, 0},
    {u"支店名", C::NoItem, 0}, {u"支店番号", C::NoItem, 0}, {u"店番号", C::NoItem, 0},
    {u"金融機関", C::NoItem, 0}, {u"銀行名", C::NoItem, 0}, {u"預金種目", C::NoItem, 0},
    {u"口座種別", C::NoItem, 0}, {u"カード番号", C::NoItem, 0}, {u"有効期限", C::NoItem, 0},
    {u"セキュリティコード", C::NoItem, 0}, {u"備考", C::NoItem, 0},
    {u"お問い合わせ内容", C::NoItem, 0}, {u"問い合わせ内容", C::NoItem, 0},
    {u"お問合せ内容", C::NoItem, 0}, {u"ご質問", C::NoItem, 0}, {u"ご意見", C::NoItem, 0},
    {u"件名", C::NoItem, 0}, {u"メッセージ", C::NoItem, 0}, {u"コメント", C::NoItem, 0},
    {u"本文", C::NoItem, 0}, {u"紹介者", C::NoItem, 0}, {u"秘密の質問", C::NoItem, 0},
    {u"質問の答え", C::NoItem, 0}, {u"趣味", C::NoItem, 0}, {u"血液型", C::NoItem, 0},
    {u"続柄", C::NoItem, 0}, {u"学校名", C::NoItem, 0}, {u"店舗名", C::NoItem, 0},
    {u"商品名", C::NoItem, 0}, {u"品名", C::NoItem, 0}, {u"数量", C::NoItem, 0},
    {u"キーワード", C::NoItem, 0}, {u"検索", C::NoItem, 0}, {u"クーポン", C::NoItem, 0},
    {u"署名", C::NoItem, 0},
    {u"番号", C::None, Neutral}, {u"日中", C::None, Neutral}, {u"必須", C::None, Neutral},
    {u"任意", C::None, Neutral}, {u"入力", C::None, Neutral},
};

struct Entry {
    std::u16string text;
    Concept about;
    std::uint32_t marks;
};

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsKanji(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == u'々';
}
bool IsKatakana(char16_t c) {
    return (c >= 0x30A1 && c <= 0x30FA) || c == u'ー' || (c >= 0xFF66 && c <= 0xFF9F);
}
bool IsHiragana(char16_t c) {
    return c >= 0x3041 && c <= 0x3096;
}

// The words by their first character, longest first. Each katakana or hiragana word is
// also there as half-width katakana (ﾌﾘｶﾞﾅ, ﾒｰﾙｱﾄﾞﾚｽ); where its kana only say how it is
// written, that form asks for half-width katakana.
const std::unordered_map<char16_t, std::vector<Entry>>& Index() {
    static const auto index = [] {
        std::unordered_map<char16_t, std::vector<Entry>> map;
        const auto add = [&map](std::u16string text, Concept about, std::uint32_t marks) {
            std::vector<Entry>& list = map[text[0]];
            for (const Entry& e : list)
                if (e.text == text) return; // the first spelling of a word wins
            list.push_back({std::move(text), about, marks});
        };
        for (const Row& row : Rows) add(row.text, row.about, row.marks);
        for (const Row& row : Rows) {
            const QString word = QString::fromUtf16(row.text);
            std::uint32_t marks = row.marks;
            if (marks & KanaWritten) marks = (marks & ~KanaMarks) | KanaHalf;
            // All kana narrowed (ﾌﾘｶﾞﾅ), and only the katakana (ﾊｲﾌﾝなし).
            QString katakana;
            for (QChar c : word)
                katakana += IsKatakana(c.unicode()) ? ToHalfWidth(QString(c)) : QString(c);
            for (const QString& half : {ToHalfWidth(word), katakana})
                if (half != word) add(half.toStdU16String(), row.about, marks);
        }
        for (auto& [first, list] : map)
            std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
                return a.text.size() > b.text.size();
            });
        return map;
    }();
    return index;
}

// Where `word` ends when it matches `text` at `at`, blanks inside the text skipped
// (氏　名, first name); -1 when it does not match.
qsizetype MatchAt(const QString& text, qsizetype at, const Entry& word) {
    qsizetype i = at;
    for (char16_t c : word.text) {
        while (i < text.size() && i > at && text[i] == u' ') ++i;
        if (i >= text.size() || text[i].unicode() != c) return -1;
        ++i;
    }
    const char16_t first = word.text.front(), last = word.text.back();
    const auto before = [&](auto test) { return at > 0 && test(text[at - 1].unicode()); };
    // An ASCII word is a whole word (tel, not hotel).
    if (IsAsciiLetter(first) && before(IsAsciiLetter)) return -1;
    if (IsAsciiLetter(last) && i < text.size() && IsAsciiLetter(text[i].unicode())) return -1;
    if (word.marks & Alone) {
        if (IsKanji(first) && before(IsKanji)) return -1;
        if (IsKanji(first) && before(IsKatakana)) return -1;
        if (IsKatakana(first) && before(IsKatakana)) return -1;
    }
    return i;
}

bool IsLetter(QChar c) {
    return c.isLetterOrNumber();
}

bool Opens(QChar c) {
    return c == u'(' || c == u'[' || c == u'【' || c == u'「';
}
bool Closes(QChar c) {
    return c == u')' || c == u']' || c == u'】' || c == u'」';
}

// Where an example that starts at `at` (例, e.g.) ends: at the bracket that closes the
// one it stands in, else at the next one that opens (例：0312345678（ハイフンなし）), else
// at the end of the text.
qsizetype ExampleEnd(const QString& text, qsizetype at, int depth) {
    for (qsizetype i = at + 1; i < text.size(); ++i)
        if (depth > 0 ? Closes(text[i]) : Opens(text[i])) return i;
    return text.size();
}

bool StartsExample(const QString& text, qsizetype at) {
    if (text[at] == u'例') return true;
    const auto ascii = [&](const char* word) {
        const QLatin1String w(word);
        return text.mid(at, w.size()) == w && (at == 0 || !IsAsciiLetter(text[at - 1].unicode()));
    };
    return ascii("e.g.") || ascii("ex.") || ascii("ex)") || ascii("ex:");
}

} // namespace

QString MatchText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) u = char16_t(u - 0xFEE0); // full-width ASCII
        if (u >= u'A' && u <= u'Z') u = char16_t(u + 0x20);
        if (u == 0x3000 || QChar(u).isSpace()) {
            if (!out.isEmpty() && out.back() != u' ') out += u' ';
            continue;
        }
        out += QChar(u);
    }
    if (out.endsWith(u' ')) out.chop(1);
    return out;
}

Words ScanWords(const QString& text) {
    Words w;
    const auto& index = Index();
    int depth = 0;
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (Opens(c)) ++depth;
        if (Closes(c) && depth > 0) --depth;
        if (StartsExample(text, at)) {
            at = ExampleEnd(text, at, depth);
            continue;
        }
        if (IsLetter(c)) ++w.letterChars;
        const auto found = index.find(c.unicode());
        qsizetype end = -1;
        const Entry* hit = nullptr;
        if (found != index.end())
            for (const Entry& e : found->second)
                if ((end = MatchAt(text, at, e)) >= 0) {
                    hit = &e;
                    break;
                }
        if (hit == nullptr) {
            ++at;
            continue;
        }
        for (qsizetype i = at + 1; i < end; ++i)
            if (IsLetter(text[i])) ++w.letterChars;
        w.coveredChars += int(hit->text.size());
        const QString word = text.mid(at, end - at);
        if (hit->about != Concept::None) {
            w.concepts |= Bit(hit->about);
            if (w.firstWord.isEmpty()) w.firstWord = word;
            if (hit->about == Concept::NoItem && w.noItemWord.isEmpty()) w.noItemWord = word;
            if (!w.conceptWords.contains(word)) w.conceptWords.push_back(word);
        }
        const std::uint32_t marks = hit->marks & ~Alone;
        w.marks |= marks;
        if (marks & KanaMarks) {
            std::uint32_t& kana = (marks & KanaHint) ? w.hintKana : w.writtenKana;
            if (kana == 0) kana = marks & KanaMarks;
        }
        at = end;
    }
    return w;
}

void Merge(Words& into, const Words& from) {
    into.concepts |= from.concepts;
    into.marks |= from.marks;
    if (into.hintKana == 0) into.hintKana = from.hintKana;
    if (into.writtenKana == 0) into.writtenKana = from.writtenKana;
    if (into.firstWord.isEmpty()) into.firstWord = from.firstWord;
    if (into.noItemWord.isEmpty()) into.noItemWord = from.noItemWord;
    for (const QString& word : from.conceptWords)
        if (!into.conceptWords.contains(word)) into.conceptWords.push_back(word);
    into.coveredChars += from.coveredChars;
    into.letterChars += from.letterChars;
}

// --- autocomplete ---

namespace {

struct TokenRow {
    const char* token;
    Concept about;
    std::uint32_t marks;
};
constexpr TokenRow Tokens[] = {
    {"name", C::FullName, 0}, {"family-name", C::Family, 0}, {"given-name", C::Given, 0},
    {"additional-name", C::NoItem, 0}, {"honorific-prefix", C::NoItem, 0},
    {"honorific-suffix", C::NoItem, 0}, {"nickname", C::NoItem, 0},
    {"username", C::LoginId, 0}, {"current-password", C::Password, 0},
    {"new-password", C::Password, NewSecret}, {"one-time-code", C::NoItem, 0},
    {"organization", C::Company, 0}, {"organization-title", C::NoItem, 0},
    {"street-address", C::Address, 0}, {"address-line1", C::Town, 0},
    {"address-line2", C::Building, 0}, {"address-line3", C::NoItem, 0},
    {"address-level1", C::Prefecture, 0}, {"address-level2", C::City, 0},
    {"address-level3", C::Town, 0}, {"address-level4", C::NoItem, 0},
    {"country", C::NoItem, 0}, {"country-name", C::NoItem, 0}, {"postal-code", C::Postal, 0},
    {"cc-name", C::NoItem, 0}, {"cc-given-name", C::NoItem, 0},
    {"cc-additional-name", C::NoItem, 0}, {"cc-family-name", C::NoItem, 0},
    {"cc-number", C::NoItem, 0}, {"cc-exp", C::NoItem, 0}, {"cc-exp-month", C::NoItem, 0},
    {"cc-exp-year", C::NoItem, 0}, {"cc-csc", C::NoItem, 0}, {"cc-type", C::NoItem, 0},
    {"transaction-currency", C::NoItem, 0}, {"transaction-amount", C::NoItem, 0},
    {"language", C::NoItem, 0}, {"bday", C::NoItem, 0}, {"bday-day", C::NoItem, 0},
    {"bday-month", C::NoItem, 0}, {"bday-year", C::NoItem, 0}, {"sex", C::NoItem, 0},
    {"url", C::Url, 0}, {"photo", C::NoItem, 0}, {"impp", C::NoItem, 0},
    {"tel", C::Phone, 0}, {"tel-national", C::Phone, 0}, {"tel-country-code", C::NoItem, 0},
    {"tel-area-code", C::Phone, Part1}, {"tel-local", C::NoItem, 0},
    {"tel-local-prefix", C::Phone, Part2}, {"tel-local-suffix", C::Phone, Part3},
    {"tel-extension", C::NoItem, 0}, {"email", C::Email, 0},
};

} // namespace

Token ScanToken(const QString& autocomplete) {
    Token t;
    bool mobile = false, fax = false;
    for (const QString& part : autocomplete.split(u' ', Qt::SkipEmptyParts)) {
        const QString token = part.toLower();
        if (token.startsWith(QLatin1String("section-")) || token == QLatin1String("shipping") ||
            token == QLatin1String("billing") || token == QLatin1String("home"))
            continue;
        if (token == QLatin1String("work")) {
            t.work = true;
            continue;
        }
        if (token == QLatin1String("mobile")) mobile = true;
        if (token == QLatin1String("fax")) fax = true;
        if (token == QLatin1String("pager")) {
            t.about = C::NoItem;
            t.word = token;
        }
        for (const TokenRow& row : Tokens)
            if (token == QLatin1String(row.token)) {
                t.about = row.about;
                t.marks = row.marks;
                t.word = part;
            }
    }
    if (t.about == C::Phone && mobile) t.about = C::Mobile;
    if (t.about == C::Phone && fax) t.about = C::Fax;
    if (t.about == C::Email && mobile) t.about = C::NoItem;
    return t;
}

// --- name and id attributes ---

namespace {

constexpr TokenRow AttributeWords[] = {
    {"zip", C::Postal, 0}, {"zipcode", C::Postal, 0}, {"postal", C::Postal, 0},
    {"postcode", C::Postal, 0}, {"postalcode", C::Postal, 0}, {"yubin", C::Postal, 0},
    {"pref", C::Prefecture, 0}, {"prefecture", C::Prefecture, 0},
    {"todofuken", C::Prefecture, 0}, {"city", C::City, 0}, {"shiku", C::City, 0},
    {"address", C::Address, 0}, {"addr", C::Address, 0}, {"street", C::Town, 0},
    {"banchi", C::Town, 0}, {"building", C::Building, 0}, {"bldg", C::Building, 0},
    {"tatemono", C::Building, 0},
    {"tel", C::Phone, 0}, {"phone", C::Phone, 0}, {"telephone", C::Phone, 0},
    {"mobile", C::Mobile, 0}, {"keitai", C::Mobile, 0}, {"fax", C::Fax, 0},
    {"email", C::Email, 0}, {"mail", C::Email, 0}, {"url", C::Url, 0},
    {"homepage", C::Url, 0}, {"website", C::Url, 0},
    {"sei", C::Family, 0}, {"lastname", C::Family, 0}, {"familyname", C::Family, 0},
    {"surname", C::Family, 0}, {"lname", C::Family, 0}, {"mei", C::Given, 0},
    {"firstname", C::Given, 0}, {"givenname", C::Given, 0}, {"fname", C::Given, 0},
    {"name", C::FullName, 0}, {"fullname", C::FullName, 0}, {"namae", C::FullName, 0},
    {"shimei", C::FullName, 0},
    {"kana", C::None, Reading}, {"furigana", C::None, Reading}, {"hurigana", C::None, Reading},
    {"yomi", C::None, Reading},
    {"company", C::Company, CompanyWord}, {"kaisha", C::Company, CompanyWord},
    {"organization", C::Company, CompanyWord}, {"busho", C::Department, 0},
    {"dept", C::Department, 0}, {"department", C::Department, 0},
    {"login", C::LoginId, 0}, {"loginid", C::LoginId, 0}, {"userid", C::LoginId, 0},
    {"username", C::LoginId, 0}, {"user", C::LoginId, 0}, {"account", C::LoginId, 0},
    {"password", C::Password, 0}, {"passwd", C::Password, 0}, {"pass", C::Password, 0},
    {"pw", C::Password, 0}, {"pwd", C::Password, 0},
    {"confirm", C::None, Confirm}, {"conf", C::None, Confirm}, {"confirmation", C::None, Confirm},
    {"again", C::None, Confirm}, {"kakunin", C::None, Confirm}, {"retype", C::None, Confirm},
    {"re", C::None, Confirm},
    {"birth", C::NoItem, 0}, {"birthday", C::NoItem, 0}, {"bday", C::NoItem, 0},
    {"birthdate", C::NoItem, 0}, {"gender", C::NoItem, 0}, {"sex", C::NoItem, 0},
    {"age", C::NoItem, 0},
};

const TokenRow* AttributeWord(const QString& word) {
    for (const TokenRow& row : AttributeWords)
        if (word == QLatin1String(row.token)) return &row;
    return nullptr;
}

// zip_code1, lastName, tel[2] → zip code 1, last name, tel 2.
QStringList AttributeParts(const QString& attribute) {
    QStringList parts;
    QString part;
    const auto flush = [&] {
        if (!part.isEmpty()) parts.push_back(part.toLower());
        part.clear();
    };
    for (qsizetype i = 0; i < attribute.size(); ++i) {
        const char16_t c = attribute[i].unicode();
        const bool letter = IsAsciiLetter(c), digit = c >= u'0' && c <= u'9';
        if (!letter && !digit) {
            flush();
            continue;
        }
        if (!part.isEmpty()) {
            const char16_t last = part.back().unicode();
            const bool lastDigit = last >= u'0' && last <= u'9';
            if (digit != lastDigit || (c >= u'A' && c <= u'Z' && last >= u'a' && last <= u'z'))
                flush();
        }
        part += QChar(c);
    }
    flush();
    return parts;
}

} // namespace

Words ScanAttribute(const QString& attribute) {
    Words w;
    const QStringList parts = AttributeParts(attribute);
    Concept last = C::None;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p[0].isDigit()) {
            // tel1, zip2: a part, where the word before is a number's
            if ((last == C::Phone || last == C::Postal || last == C::Mobile || last == C::Fax) &&
                p.size() == 1 && p[0] >= u'1' && p[0] <= u'3')
                w.marks |= p[0] == u'1' ? Part1 : p[0] == u'2' ? Part2 : Part3;
            last = C::None;
            continue;
        }
        const TokenRow* row = nullptr;
        if (i + 1 < parts.size() && (row = AttributeWord(p + parts[i + 1])) != nullptr) ++i;
        else row = AttributeWord(p);
        if (row == nullptr) {
            last = C::None;
            continue;
        }
        if (row->about != C::None) {
            w.concepts |= Bit(row->about);
            if (w.firstWord.isEmpty()) w.firstWord = attribute;
        }
        w.marks |= row->marks;
        last = row->about;
    }
    return w;
}

// --- what a pattern demands ---

Pattern ScanPattern(const QString& raw) {
    Pattern p;
    const QString s = raw.toLower();
    int kinds = 0;
    const auto has = [&s](std::initializer_list<const char16_t*> any) {
        for (const char16_t* a : any)
            if (s.contains(QString::fromUtf16(a))) return true;
        return false;
    };
    if (has({u"ァ", u"ア-", u"\\u30a", u"\\x{30a", u"\\p{katakana}"})) {
        p.kana = KanaFull;
        ++kinds;
    }
    if (has({u"ｦ", u"ｱ", u"ｧ", u"\\uff6", u"\\uff9", u"\\x{ff6"})) {
        p.kana = KanaHalf;
        ++kinds;
    }
    if (has({u"ぁ", u"あ-", u"\\u304", u"\\u3041", u"\\x{304", u"\\p{hiragana}"})) {
        p.kana = KanaHira;
        ++kinds;
    }
    if (kinds > 1) p.kana = 0; // either is taken
    if (kinds == 0 && (s.contains(QLatin1String("a-z")))) p.romaji = true;

    // Digits and hyphens only: \d{3}, [0-9]{4}, \d{3}-?\d{4}, [0-9\-]+, ^\d{10,11}$.
    qsizetype i = 0;
    const qsizetype n = raw.size();
    bool any = false, ok = true;
    int hyphens = 0;              // hyphens the pattern requires
    int lastMin = 0, lastMax = 0; // the digits of the atom before a quantifier
    bool lastHyphen = false;
    const auto atom = [&](int digits, bool hyphen) {
        p.minDigits += digits;
        if (p.maxDigits >= 0) p.maxDigits += digits;
        lastMin = lastMax = digits;
        lastHyphen = hyphen;
        if (hyphen) ++hyphens;
        any = true;
    };
    // The last atom repeated min..max times (max -1: unbounded).
    const auto repeat = [&](int min, int max) {
        if (lastHyphen) {
            if (min == 0) --hyphens;
            return;
        }
        p.minDigits += lastMin * (min - 1);
        if (max < 0) p.maxDigits = -1;
        else if (p.maxDigits >= 0) p.maxDigits += lastMax * (max - 1);
    };
    while (ok && i < n) {
        const QChar c = raw[i];
        if ((c == u'^' && i == 0) || (c == u'$' && i == n - 1)) {
            ++i;
        } else if (raw.mid(i, 2) == QLatin1String("\\d")) {
            atom(1, false);
            i += 2;
        } else if (c == u'[') {
            const qsizetype close = raw.indexOf(u']', i);
            QString set = close < 0 ? QString() : raw.mid(i + 1, close - i - 1);
            set.remove(QLatin1String("\\-")).remove(QLatin1String("0-9"))
                .remove(QStringLiteral("０-９")).remove(QLatin1String("\\d"));
            if (set.startsWith(u'-')) set.remove(0, 1);
            if (set.endsWith(u'-')) set.chop(1);
            if (close < 0 || !set.isEmpty()) {
                ok = false;
                break;
            }
            atom(1, false); // a hyphen inside a class is allowed, not required
            i = close + 1;
        } else if (c == u'-' || raw.mid(i, 2) == QLatin1String("\\-")) {
            atom(0, true);
            i += c == u'-' ? 1 : 2;
        } else if (c == u'{' && any) {
            const qsizetype close = raw.indexOf(u'}', i);
            const QStringList bounds =
                close < 0 ? QStringList() : raw.mid(i + 1, close - i - 1).split(u',');
            bool okMin = false, okMax = true;
            const int min = bounds.isEmpty() ? 0 : bounds[0].toInt(&okMin);
            int max = min;
            if (bounds.size() > 1) max = bounds[1].isEmpty() ? -1 : bounds[1].toInt(&okMax);
            if (!okMin || !okMax || bounds.size() > 2 || min > 100 || max > 100) {
                ok = false;
                break;
            }
            repeat(min, max);
            i = close + 1;
        } else if ((c == u'+' || c == u'*' || c == u'?') && any) {
            repeat(c == u'+' ? 1 : 0, c == u'?' ? 1 : -1);
            ++i;
        } else {
            ok = false;
        }
    }
    p.hyphen = hyphens > 0;
    p.digitsOnly = ok && any && (p.maxDigits != 0);
    if (!p.digitsOnly) p.minDigits = p.maxDigits = 0, p.hyphen = false;
    return p;
}

// --- an example of the value ---

Example ScanExample(const QString& raw) {
    Example e;
    QString s = raw.trimmed();
    // The lead-in: 例：, 例), (例), e.g.
    static const QString leads[] = {QStringLiteral("（例）"), QStringLiteral("(例)"),
                                    QStringLiteral("【例】"), QStringLiteral("例："),
                                    QStringLiteral("例:"), QStringLiteral("例）"),
                                    QStringLiteral("例)"), QStringLiteral("例 "),
                                    QStringLiteral("例"), QStringLiteral("e.g."),
                                    QStringLiteral("ex.")};
    for (const QString& lead : leads)
        if (s.startsWith(lead, Qt::CaseInsensitive)) {
            s = s.mid(lead.size()).trimmed();
            break;
        }
    // The example ends where a note in brackets begins (0312345678（ハイフンなし）).
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i] == u'(' || s[i] == u'（' || s[i] == u'【' || s[i] == u'[') {
            s.truncate(i);
            break;
        }
    while (!s.isEmpty() && (s.back() == u')' || s.back() == u'）' || s.back() == u'】'))
        s.chop(1);
    s = s.trimmed();
    if (s.isEmpty()) return e;

    bool hira = true, full = true, half = true, ascii = true, number = true;
    int words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const bool blank = c == u' ' || c == 0x3000;
        if (!blank && !inWord) ++words;
        inWord = !blank;
        if (blank) continue;
        const bool digit = (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
        const bool dash = c == u'-' || c == u'－' || c == u'‐' || c == u'−' || c == u'ー';
        if (digit) ++e.digits;
        if (c >= u'０' && c <= u'９') e.fullDigits = true;
        if (dash && c != u'ー') e.hyphen = true;
        if (!digit && !dash && c != u'(' && c != u')' && c != u'（' && c != u'）') number = false;
        if (!(IsHiragana(c) || c == u'ー' || c == u'・')) hira = false;
        if (!((c >= 0x30A1 && c <= 0x30FA) || c == u'ー' || c == u'・')) full = false;
        if (!(c >= 0xFF66 && c <= 0xFF9F) && c != u'･') half = false;
        if (!IsAsciiLetter(c) && c != u'-' && c != u'\'') ascii = false;
    }
    e.number = number && e.digits > 0;
    if (e.number && std::any_of(s.begin(), s.end(), [](QChar c) { return c == u'ー'; }))
        e.hyphen = true;
    e.kana = hira ? std::uint32_t(KanaHira) : full ? std::uint32_t(KanaFull) : half ? std::uint32_t(KanaHalf) : 0u;
    e.romaji = ascii && !e.number;
    e.spaced = words >= 2 && !e.number;
    return e;
}

// --- concepts ---

std::optional<Concept> OneConcept(Concepts s) {
    s &= ~Bit(C::None);
    const auto has = [&s](Concept c) { return (s & Bit(c)) != 0; };
    if (has(C::NoItem)) return C::NoItem;
    if (has(C::Family) && has(C::Given)) s = (s & ~(Bit(C::Family) | Bit(C::Given))) | Bit(C::FullName);
    if (has(C::FullName) && (has(C::Family) || has(C::Given))) s &= ~Bit(C::FullName);
    const Concepts parts = Bit(C::Prefecture) | Bit(C::City) | Bit(C::Town) | Bit(C::Building);
    if (has(C::Address) && (s & parts)) s &= ~Bit(C::Address);
    if (has(C::Phone) && has(C::Mobile)) s &= ~Bit(C::Phone);
    if (has(C::LoginId) && has(C::Email)) s &= ~Bit(C::Email);
    if (s == 0) return C::None;
    if ((s & (s - 1)) != 0) return std::nullopt;
    for (int c = 0; c < int(C::Count); ++c)
        if (s == Bit(Concept(c))) return Concept(c);
    return std::nullopt;
}

std::optional<Concept> Agree(Concept a, Concept b) {
    if (a == b || b == C::None) return a;
    if (a == C::None) return b;
    const auto pair = [&](Concept wide, std::initializer_list<Concept> narrow) -> std::optional<Concept> {
        for (Concept n : narrow) {
            if (a == wide && b == n) return b;
            if (b == wide && a == n) return a;
        }
        return std::nullopt;
    };
    if (auto c = pair(C::Address, {C::Prefecture, C::City, C::Town, C::Building})) return c;
    if (auto c = pair(C::FullName, {C::Family, C::Given})) return c;
    if (auto c = pair(C::Phone, {C::Mobile, C::Fax})) return c;
    if (auto c = pair(C::Email, {C::LoginId, C::EmailLocal, C::EmailDomain})) return c;
    // A customer number the page marks as the login's user name is the login ID.
    if (auto c = pair(C::NoItem, {C::LoginId})) return c;
    if (a == C::NoItem || b == C::NoItem) return C::NoItem;
    return std::nullopt;
}

QString ConceptName(Concept c) {
    switch (c) {
    case C::Postal: return QStringLiteral("郵便番号");
    case C::Prefecture: return QStringLiteral("都道府県");
    case C::City: return QStringLiteral("市区町村");
    case C::Town: return QStringLiteral("番地");
    case C::Building: return QStringLiteral("建物名");
    case C::Address: return QStringLiteral("住所");
    case C::FullName: return QStringLiteral("氏名");
    case C::Family: return QStringLiteral("姓");
    case C::Given: return QStringLiteral("名");
    case C::Email: case C::EmailLocal: case C::EmailDomain: return QStringLiteral("メールアドレス");
    case C::Phone: return QStringLiteral("電話番号");
    case C::Mobile: return QStringLiteral("携帯電話");
    case C::Fax: return QStringLiteral("FAX");
    case C::Url: return QStringLiteral("URL");
    case C::Company: return QStringLiteral("会社名");
    case C::Department: return QStringLiteral("部署名");
    case C::Section: return QStringLiteral("課名");
    case C::LoginId: return QStringLiteral("ID");
    case C::Password: return QStringLiteral("パスワード");
    default: return QString();
    }
}

bool HasPrefectureOptions(const FieldDescriptor& field) {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char16_t* name :
             {u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県", u"福島県",
              u"茨城県", u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県",
              u"新潟県", u"富山県", u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県",
              u"静岡県", u"愛知県", u"三重県", u"滋賀県", u"京都府", u"大阪府", u"兵庫県",
              u"奈良県", u"和歌山県", u"鳥取県", u"島根県", u"岡山県", u"広島県", u"山口県",
              u"徳島県", u"香川県", u"愛媛県", u"高知県", u"福岡県", u"佐賀県", u"長崎県",
              u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県"})
            set.insert(QString::fromUtf16(name));
        return set;
    }();
    int found = 0;
    for (const FieldOption& o : field.options)
        if (names.contains(o.text.trimmed())) ++found;
    return found >= 40;
}

} // namespace mizuka::fieldrules
