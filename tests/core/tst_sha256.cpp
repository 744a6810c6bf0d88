// The core's SHA-256 against the published digests, across the lengths where the padding
// takes one block or two.

#include <QtTest>

#include <string>

#include "core/Sha256.h"

using namespace mizuka;

class TestSha256 : public QObject {
    Q_OBJECT

private slots:
    void knownDigests_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty")
            << QByteArray() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << QByteArray("abc")
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("two blocks (FIPS 180-2)")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
        // 55 bytes still take their length in the same block; 56 need a second one.
        QTest::newRow("55 bytes")
            << QByteArray(55, 'a')
            << "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318";
        QTest::newRow("56 bytes")
            << QByteArray(56, 'a')
            << "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a";
        QTest::newRow("63 bytes")
            << QByteArray(63, 'a')
            << "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34";
        QTest::newRow("64 bytes")
            << QByteArray(64, 'a')
            << "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb";
        QTest::newRow("a million a")
            << QByteArray(1000000, 'a')
            << "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
        QByteArray all;
        for (int round = 0; round < 3; ++round)
            for (int b = 0; b < 256; ++b)
                all += char(b);
        QTest::newRow("every byte value, three times")
            << all << "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363";
    }
    void knownDigests() {
        QFETCH(QByteArray, text);
        QFETCH(QString, digest);
        QCOMPARE(QString::fromStdString(Sha256Hex(std::string(text.constData(), text.size()))),
                 digest);
    }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
