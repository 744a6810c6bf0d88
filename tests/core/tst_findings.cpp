// Faults found by fuzzing the core, kept as regression cases.

#include <QtTest>

#include "core/AnsiStrings.h"

using namespace mizuka;

class TestFindings : public QObject {
    Q_OBJECT

private slots:
    // A lead byte starts a character, so when it is one of the delimiters it counts, also
    // in the middle of the text; only the byte after it never does. Once, only a lone lead
    // byte at the very end was found.
    void lastDelimiterFindsLeadBytes_data() {
        QTest::addColumn<QByteArray>("delimiters");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("lead byte of a pair") << QByteArray("\x81") << QByteArray("\x81\x40") << 1;
        QTest::newRow("after a single byte") << QByteArray("\x81") << QByteArray("a\x81\x40") << 2;
        QTest::newRow("the last of two")
            << QByteArray("\x83") << QByteArray("\x83\x41\x83\x5C") << 3;
        QTest::newRow("lone at the end") << QByteArray("\x81") << QByteArray("ab\x81") << 3;
        // 83 5C is ソ: the 5C there is a second byte, never the delimiter "\".
        QTest::newRow("second byte is no delimiter")
            << QByteArray("\\") << QByteArray("\x83\x5C") << 0;
        QTest::newRow("both in the set") << QByteArray("\x83\\") << QByteArray("\\\x83\x5C") << 2;
    }

    void lastDelimiterFindsLeadBytes() {
        QFETCH(QByteArray, delimiters);
        QFETCH(QByteArray, text);
        QFETCH(int, position);
        QCOMPARE(LastDelimiter(std::string_view(delimiters.constData(), delimiters.size()),
                               std::string_view(text.constData(), text.size())),
                 position);
    }
};

QTEST_GUILESS_MAIN(TestFindings)
#include "tst_findings.moc"
