/*
 * Compares texts for a test and shows both in a quoted, escaped form when they differ. CompareText
 * decides on the original strings, then hands the verdict and the shown texts to Compare, which
 * reports them to Qt Test. The place named in the message comes from one file-wide context, which
 * nested FailureContext objects save and restore.
 */
#include "TextCompare.h"

#include <QTest>

#include <utility>

namespace testsupport {

namespace {
// What the innermost FailureContext says.
QByteArray g_context;
} // namespace

// The old place moves into outer_ as the new one takes over, so contexts must end in the reverse
// order of their making, as scoped locals do.
FailureContext::FailureContext(QByteArray where) : outer_(std::exchange(g_context, where)) {}

FailureContext::~FailureContext() {
    g_context = outer_;
}

QByteArray QuotedText(const QString& text) {
    QString shown = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text counts as unpaired.
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) {
            shown += c;
            shown += text[++i];
        } else if (c == u'"' || c == u'\\') {
            shown += u'\\';
            shown += c;
        } else if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate()) {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    shown += u'"';
    return shown.toUtf8();
}

namespace {

bool Compare(bool same, const QByteArray& actual, const QByteArray& expected,
             const char* actualExpr, const char* expectedExpr, const char* file, int line) {
    // The test library takes the shown texts over and frees them with delete[].
    const QByteArray message = g_context.isEmpty()
                                   ? QByteArray("Compared texts are not the same")
                                   : "Compared texts are not the same (at " + g_context + ")";
    return QTest::compare_helper(
        same, message.constData(),
        [&] { return static_cast<const char*>(qstrdup(actual.constData())); },
        [&] { return static_cast<const char*>(qstrdup(expected.constData())); }, actualExpr,
        expectedExpr, file, line);
}

// Quoting each text before joining keeps a comma inside a text apart from the separator: ("a, b")
// is one entry, ("a", "b") two.
QByteArray QuotedList(const QStringList& texts) {
    QByteArrayList quoted;
    for (const QString& t : texts)
        quoted << QuotedText(t);
    return "(" + quoted.join(", ") + ")";
}

} // namespace

bool CompareText(const QString& actual, const QString& expected, const char* actualExpr,
                 const char* expectedExpr, const char* file, int line) {
    // The shown forms are built only for a failure. A null and an empty QString count as equal
    // here.
    return actual == expected ? Compare(true, {}, {}, actualExpr, expectedExpr, file, line)
                              : Compare(false, QuotedText(actual), QuotedText(expected), actualExpr,
                                        expectedExpr, file, line);
}

bool CompareText(const QStringList& actual, const QStringList& expected, const char* actualExpr,
                 const char* expectedExpr, const char* file, int line) {
    return actual == expected ? Compare(true, {}, {}, actualExpr, expectedExpr, file, line)
                              : Compare(false, QuotedList(actual), QuotedList(expected), actualExpr,
                                        expectedExpr, file, line);
}

} // namespace testsupport
