// What a pattern attribute demands of a value, and what an example of the value shows.

#include <algorithm>

#include "browser/FieldRules.h"

namespace mizuka::fieldrules {

Pattern ScanPattern(const QString& raw) {
    Pattern p;
    const QString s = AsciiLower(raw);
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

} // namespace mizuka::fieldrules
