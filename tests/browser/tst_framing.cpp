// Native messaging's frames: what a stream of bytes gives, however it is cut; what a
// frame's bytes are as a message; and whole frames written through a pipe that takes
// them in pieces and a write interrupted by signals.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QTest>

#include "browser/NativeMessaging.h"

using namespace mizuka;

namespace {

QByteArray Header(std::uint32_t length) {
    return QByteArray(reinterpret_cast<const char*>(&length), sizeof length);
}

QByteArray Frame(const QByteArray& payload) {
    return Header(std::uint32_t(payload.size())) + payload;
}

using Status = TFrameBuffer::Status;

// Feeds `bytes` in pieces of `piece` bytes and takes every frame; the last status.
Status TakeAll(const QByteArray& bytes, qsizetype piece, QList<QByteArray>& frames,
               TFrameBuffer& buffer) {
    Status last = Status::More;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArray part = bytes.mid(at, piece);
        buffer.Feed(part.constData(), std::size_t(part.size()));
        QByteArray payload;
        while ((last = buffer.Take(payload)) == Status::Frame)
            frames.append(payload);
        if (last == Status::TooLong) break;
    }
    return last;
}

} // namespace

Q_DECLARE_METATYPE(TFrameBuffer::Status)

class TestFraming : public QObject {
    Q_OBJECT

private slots:
    void streams_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("frames");
        QTest::addColumn<Status>("last");
        QTest::addColumn<bool>("partial");
        const QByteArray hello = Frame(R"({"type":"hello","id":1})");
        QTest::newRow("one frame") << hello << 1 << Status::More << false;
        QTest::newRow("two frames back to back") << hello + hello << 2 << Status::More << false;
        QTest::newRow("an empty payload") << Frame("") << 1 << Status::More << false;
        QTest::newRow("half a header") << Header(5).left(2) << 0 << Status::More << true;
        QTest::newRow("a header, half the payload") << hello.left(10) << 0 << Status::More << true;
        QTest::newRow("a frame, then a cut one") << hello + hello.left(7) << 1 << Status::More << true;
        QTest::newRow("exactly 1 MiB") << Frame(QByteArray(1 << 20, ' ')) << 1 << Status::More << false;
        QTest::newRow("one byte over 1 MiB") << Header((1u << 20) + 1) << 0 << Status::TooLong << true;
        QTest::newRow("4 GiB declared") << Header(0xFFFFFFFFu) + "{}" << 0 << Status::TooLong << true;
        QTest::newRow("a frame, then an over-long one")
            << hello + Header(0x7FFFFFFFu) << 1 << Status::TooLong << true;
    }
    void streams() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, frames);
        QFETCH(Status, last);
        QFETCH(bool, partial);
        // Whole, and cut at every byte: a read may end anywhere.
        for (const qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(3)}) {
            if (piece > 4096 && piece != bytes.size()) continue;
            TFrameBuffer buffer;
            QList<QByteArray> got;
            QCOMPARE(TakeAll(bytes, qMax<qsizetype>(piece, 1), got, buffer), last);
            QCOMPARE(got.size(), frames);
            QCOMPARE(buffer.Partial(), partial);
        }
    }

    void overLongIsRefusedBeforeItsPayload() {
        // Only the header is needed to refuse, and nothing near its size is held.
        TFrameBuffer buffer;
        const QByteArray header = Header(512u << 20);
        buffer.Feed(header.constData(), 4);
        QByteArray payload;
        QCOMPARE(buffer.Take(payload), Status::TooLong);
        QCOMPARE(buffer.DeclaredLength(), 512u << 20);
        QVERIFY(payload.capacity() < 1024);
    }

    void messages_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("error");
        QTest::newRow("an object") << QByteArray(R"({"type":"hello","id":1})") << true << "";
        QTest::newRow("Japanese text") << QByteArray(R"({"label":"郵便番号"})") << true << "";
        QTest::newRow("empty") << QByteArray() << false << "JSON ではありません";
        QTest::newRow("not JSON") << QByteArray("hello") << false << "JSON ではありません";
        QTest::newRow("cut JSON") << QByteArray("{\"type\":\"he") << false << "JSON ではありません";
        QTest::newRow("an array") << QByteArray(R"([{"type":"hello"}])") << false << "オブジェクトではありません";
        QTest::newRow("a number") << QByteArray("42") << false << "オブジェクトではありません";
        QTest::newRow("a string") << QByteArray(R"("hello")") << false << "オブジェクトではありません";
        QTest::newRow("bad UTF-8") << QByteArray("{\"a\":\"\xff\xfe\"}") << false << "UTF-8 ではありません";
        QTest::newRow("Shift_JIS text") << QByteArray("{\"a\":\"\x93\x8c\x8b\x9e\"}") << false
                                        << "UTF-8 ではありません";
        QTest::newRow("an overlong UTF-8 slash") << QByteArray("{\"a\":\"\xc0\xaf\"}") << false
                                                 << "UTF-8 ではありません";
    }
    void messages() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, good);
        QFETCH(QString, error);
        QString why;
        const std::optional<QJsonObject> message = ParseMessage(payload, why);
        QCOMPARE(message.has_value(), good);
        if (!good) QVERIFY2(why.contains(error), why.toUtf8());
    }

    void frameOfAMessageReadsBack() {
        const QJsonObject message{{"type", "fill"}, {"value", "山田 太郎"}};
        const std::optional<QByteArray> frame = FrameOf(message);
        QVERIFY(frame);
        TFrameBuffer buffer;
        buffer.Feed(frame->constData(), std::size_t(frame->size()));
        QByteArray payload;
        QCOMPARE(buffer.Take(payload), Status::Frame);
        QString error;
        QCOMPARE(ParseMessage(payload, error), std::optional<QJsonObject>(message));
        // A message over the limit has no frame.
        QVERIFY(!FrameOf(QJsonObject{{"v", QString(1 << 20, u'x')}}));
    }

    void readsAPipeAsItsBytesCome() {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        const QByteArray frame = Frame(R"({"type":"hello","id":7})");
        TFrameBuffer buffer;
        QByteArray payload;
        // Three bytes now, the rest later: the first read gives no frame yet.
        QCOMPARE(::write(fds[1], frame.constData(), 3), ssize_t(3));
        QCOMPARE(ReadInto(fds[0], buffer), ReadResult::Read);
        QCOMPARE(buffer.Take(payload), Status::More);
        QCOMPARE(::write(fds[1], frame.constData() + 3, size_t(frame.size() - 3)),
                 ssize_t(frame.size() - 3));
        QCOMPARE(ReadInto(fds[0], buffer), ReadResult::Read);
        QCOMPARE(buffer.Take(payload), Status::Frame);
        QCOMPARE(payload, frame.mid(4));
        // Half a frame, then the writer goes: the end comes with bytes held.
        QCOMPARE(::write(fds[1], frame.constData(), 6), ssize_t(6));
        ::close(fds[1]);
        QCOMPARE(ReadInto(fds[0], buffer), ReadResult::Read);
        QCOMPARE(buffer.Take(payload), Status::More);
        QCOMPARE(ReadInto(fds[0], buffer), ReadResult::End);
        QVERIFY(buffer.Partial());
        ::close(fds[0]);
    }

    void writesWholeFramesThroughPiecesAndSignals() {
        // A pipe that is not ready (non-blocking, full) takes a mebibyte in many pieces,
        // while a timer's signal interrupts the waits; the reader gets every byte in order.
        int fds[2];
        QVERIFY(::pipe2(fds, O_NONBLOCK) == 0);
        struct sigaction action {};
        action.sa_handler = [](int) {};
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: calls return EINTR
        struct sigaction before {};
        QVERIFY(::sigaction(SIGALRM, &action, &before) == 0);
        itimerval every{{0, 500}, {0, 500}};
        ::setitimer(ITIMER_REAL, &every, nullptr);

        QByteArray frame = Frame(QByteArray(1 << 20, 'a'));
        for (qsizetype i = 4; i < frame.size(); ++i) frame[i] = char('a' + i % 26);
        QByteArray got;
        std::thread reader([&] {
            // The reader blocks, slowly: the writer meets a full pipe again and again.
            const int flags = ::fcntl(fds[0], F_GETFL);
            ::fcntl(fds[0], F_SETFL, flags & ~O_NONBLOCK);
            char piece[4096];
            for (;;) {
                const ssize_t n = ::read(fds[0], piece, sizeof piece);
                if (n > 0) got.append(piece, n);
                else if (n == 0 || errno != EINTR) break;
            }
        });
        const bool written = WriteAll(fds[1], frame);
        ::close(fds[1]);
        reader.join();
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &before, nullptr);
        ::close(fds[0]);
        QVERIFY(written);
        QCOMPARE(got.size(), frame.size());
        QVERIFY(got == frame);
    }

    void writeToAGoneReaderFails() {
        std::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        ::close(fds[0]);
        QVERIFY(!WriteAll(fds[1], Frame("{}")));
        ::close(fds[1]);
    }
};

QTEST_GUILESS_MAIN(TestFraming)

#include "tst_framing.moc"
