// The words of Japanese form labels the classifier knows, and the scanner that finds them
// in a text. The table is read once into an index by first character; nothing here is
// compiled per field.

#include <algorithm>
#include <unordered_map>
#include <vector>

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

} // namespace mizuka::fieldrules
