#pragma once
// QCOMPARE for text whose failure prints both texts as UTF-8, so that Japanese reads as
// itself rather than as \u escapes. Control characters, quotes, backslashes and unpaired
// surrogates are still escaped, so that a line break or a lone half shows.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

bool CompareText(const QString& actual, const QString& expected, const char* actualExpr,
                 const char* expectedExpr, const char* file, int line);
bool CompareText(const QStringList& actual, const QStringList& expected, const char* actualExpr,
                 const char* expectedExpr, const char* file, int line);
// Anything else (bytes above all, which would compare decoded) is QCOMPARE's.
template <typename Actual, typename Expected>
bool CompareText(const Actual&, const Expected&, const char*, const char*, const char*,
                 int) = delete;

// While it lives, says in the failure message of COMPARE_TEXT where a loop of checks is:
// "Compared texts are not the same (at 都道府県 / 振り)".
class FailureContext {
public:
    explicit FailureContext(QByteArray where);
    ~FailureContext();
    FailureContext(const FailureContext&) = delete;
    FailureContext& operator=(const FailureContext&) = delete;

private:
    QByteArray outer_;
};

// The text a failure shows, in double quotes.
QByteArray QuotedText(const QString& text);

} // namespace testsupport

#define COMPARE_TEXT(actual, expected)                                                             \
    do {                                                                                           \
        if (!testsupport::CompareText(actual, expected, #actual, #expected, __FILE__, __LINE__))   \
            return;                                                                                \
    } while (false)
