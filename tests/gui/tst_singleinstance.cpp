// One copy per user and profile: where the socket is and what it is keyed by, a later
// start handing its request to the running copy, and sockets that crashed copies left.

#include <cstring>
#include <future>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "core/Exception.h"
#include <QThread>

#include "gui/desktop/SingleInstance.h"
#include "TextCompare.h"

using namespace mizuka;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(InstanceRequest)

namespace {

NativePath Native(const QString& path) {
    return NativePath(QFile::encodeName(path).toStdString());
}

// A later start, run on a thread of its own: the running copy answers on this one. `path`
// is a socket, or with `profile` a profile file.
std::optional<InstanceReply> LaterStart(const QString& path, const InstanceRequest& request,
                                        bool profile = false) {
    auto later = std::async(std::launch::async, [&] {
        const auto instance = profile ? std::make_unique<TSingleInstance>(Native(path))
                                      : std::make_unique<TSingleInstance>(path);
        auto reply = instance->HandOverOrListen(request, 5s);
        if (!reply && instance->IsListening())
            return std::optional<InstanceReply>(InstanceReply{-1, QStringLiteral("listened")});
        return reply;
    });
    if (!QTest::qWaitFor([&] { return later.wait_for(0s) == std::future_status::ready; }, 10000))
        qFatal("the later start did not end");
    return later.get();
}

// What a copy killed while it listened leaves: a socket file that nobody accepts on.
void LeaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(std::size_t(name.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    QCOMPARE(::listen(fd, 1), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));
}

// Sends `payload` in one frame to the copy listening at `path`, as a later start would, and
// gives back the reply's status, or -1 when none came.
int SendRawRequest(const QString& path, const QByteArray& payload) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
    frame += payload;
    QByteArray answer;
    auto exchange = std::async(std::launch::async, [&] {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::send(fd, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
            return;
        char chunk[4096];
        for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
            answer.append(chunk, n);
    });
    const bool answered =
        QTest::qWaitFor([&] { return exchange.wait_for(0s) == std::future_status::ready; }, 10000);
    ::shutdown(fd, SHUT_RDWR);
    exchange.wait();
    ::close(fd);
    if (!answered) return -1;
    QDataStream in(answer);
    quint32 size = 0;
    qint32 status = -1;
    in >> size >> status;
    return in.status() == QDataStream::Ok ? status : -1;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime_;
    QTemporaryDir files_;

    QString socketPath(const QString& name) const { return runtime_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(runtime_.isValid() && files_.isValid());
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        const QDir d(files_.path());
        QVERIFY(d.mkpath(QStringLiteral("a/sub")) && d.mkpath(QStringLiteral("b")));
        QVERIFY(QFile::link(files_.filePath(QStringLiteral("a")), files_.filePath(QStringLiteral("link"))));
        QFile f(files_.filePath(QStringLiteral("a/mizuka.INI")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QFile other(files_.filePath(QStringLiteral("b/other.INI")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(::link(QFile::encodeName(f.fileName()).constData(),
                        QFile::encodeName(files_.filePath(QStringLiteral("b/hard.INI"))).constData()),
                 0);
        QVERIFY(QFile::link(f.fileName(), files_.filePath(QStringLiteral("b/soft.INI"))));
        QVERIFY(QFile::link(files_.filePath(QStringLiteral("a/new.INI")),
                            files_.filePath(QStringLiteral("b/soft-new.INI"))));
    }

    // The socket lies in the user's runtime folder, named with the user id; two names of
    // one profile meet on one socket, two profiles never do.
    void socketKeyedByUserAndProfile_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("the same file") << "a/mizuka.INI" << "a/mizuka.INI" << true;
        QTest::newRow("through a linked folder") << "a/mizuka.INI" << "link/mizuka.INI" << true;
        QTest::newRow("through ..") << "a/mizuka.INI" << "a/sub/../mizuka.INI" << true;
        QTest::newRow("not made yet, through a link") << "a/new/mizuka.INI" << "link/new/mizuka.INI"
                                                      << true;
        QTest::newRow("two hard links") << "a/mizuka.INI" << "b/hard.INI" << true;
        QTest::newRow("a symbolic link") << "a/mizuka.INI" << "b/soft.INI" << true;
        QTest::newRow("not made yet, through a symbolic link") << "a/new.INI" << "b/soft-new.INI"
                                                              << true;
        QTest::newRow("two files alike") << "a/mizuka.INI" << "b/other.INI" << false;
        QTest::newRow("another folder") << "a/mizuka.INI" << "b/mizuka.INI" << false;
        QTest::newRow("another name") << "a/mizuka.INI" << "a/mizuka-work.INI" << false;
    }
    void socketKeyedByUserAndProfile() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        const QString a =
            InstanceSocketPath(NativePath(QFile::encodeName(files_.filePath(first)).toStdString()));
        const QString b = InstanceSocketPath(
            NativePath(QFile::encodeName(files_.filePath(second)).toStdString()));
        QCOMPARE(a == b, same);
        for (const QString& path : {a, b}) {
            COMPARE_TEXT(QFileInfo(path).path(), runtime_.path());
            QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("mizuka-%1-").arg(::getuid())),
                     qPrintable(path));
        }
    }

    // A later start on the same file by another name reaches the running copy; one on
    // another file starts a copy of its own.
    void startsOnOneFileMeet_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("two hard links") << "a/mizuka.INI" << "b/hard.INI" << true;
        QTest::newRow("a symbolic link") << "b/soft.INI" << "a/mizuka.INI" << true;
        QTest::newRow("two files alike") << "a/mizuka.INI" << "b/other.INI" << false;
        QTest::newRow("not made yet") << "c/mizuka.INI" << "c/mizuka.INI" << true;
    }
    void startsOnOneFileMeet() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        TSingleInstance running(Native(files_.filePath(first)));
        running.SetHandler(kRaiseRequest, [](const QStringList&) { return InstanceReply{0, "raised"}; });
        QVERIFY(!running.HandOverOrListen({kRaiseRequest, {}}));
        const auto reply = LaterStart(files_.filePath(second), {kRaiseRequest, {}}, true);
        QVERIFY(reply.has_value());
        COMPARE_TEXT(reply->message, same ? QStringLiteral("raised") : QStringLiteral("listened"));
    }

    // A profile made by the first save, or replaced by a new file (a save by rename, here
    // or by another program): the copy that started before takes the new file's key and
    // drops the old one, so a hard link made now meets it, and the old file, kept by a link
    // made before, is another profile.
    void copyFollowsTheFileMadeOrReplaced() {
        const QString folder = files_.filePath(QStringLiteral("made"));
        const QString file = folder + QStringLiteral("/mizuka.INI");
        TSingleInstance running(Native(file));
        running.SetHandler(kRaiseRequest, [](const QStringList&) { return InstanceReply{0, "raised"}; });
        QVERIFY(!running.HandOverOrListen({kRaiseRequest, {}}));
        const auto later = [&](const QString& name) {
            return LaterStart(name, {kRaiseRequest, {}}, true).value_or(InstanceReply{-1, "none"}).message;
        };
        COMPARE_TEXT(later(file), QStringLiteral("raised")); // before the file: by its path
        const auto save = [&] {
            QFile f(folder + QStringLiteral("/saving"));
            QVERIFY(QDir().mkpath(folder) && f.open(QIODevice::WriteOnly) && f.write("[x]\r\n") == 5);
            f.close();
            QCOMPARE(::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(file).constData()), 0);
        };
        for (const QString& link : {QStringLiteral("first-link"), QStringLiteral("second-link")}) {
            save();
            QTRY_VERIFY(running.ListeningOn().contains(InstanceSocketPath(Native(file))));
            QCOMPARE(running.ListeningOn().size(), 2);
            const QString hard = files_.filePath(link);
            QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(hard).constData()), 0);
            COMPARE_TEXT(later(hard), QStringLiteral("raised"));
            COMPARE_TEXT(later(file), QStringLiteral("raised"));
        }
        COMPARE_TEXT(later(files_.filePath(QStringLiteral("first-link"))), QStringLiteral("listened"));
    }

    // The running copy carries out what the later start asks and its answer comes back
    // whole; the later start does not listen itself.
    void laterStartHandsOverItsRequest_data() {
        QTest::addColumn<InstanceRequest>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("raise") << InstanceRequest{kRaiseRequest, {}} << 0 << "raised";
        const QStringList odd{QStringLiteral("--fill"), QString(), QStringLiteral("line\nfeed"),
                              QString(QChar(0)) + QStringLiteral("nul"), QStringLiteral("みずか😀")};
        QTest::newRow("arguments of any text") << InstanceRequest{"echo", odd} << 0
                                               << odd.join(QLatin1Char('|'));
        QTest::newRow("an unknown request") << InstanceRequest{"frobnicate", {"x"}}
                                            << kUnknownRequestStatus
                                            << "mizuka: the running copy does not know the request "
                                               "\"frobnicate\"";
        QTest::newRow("a request that fails") << InstanceRequest{"fail", {}} << 1
                                              << "mizuka: could not";
    }
    void laterStartHandsOverItsRequest() {
        QFETCH(InstanceRequest, request);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString path = socketPath(QStringLiteral("handover"));
        TSingleInstance running(path);
        int raised = 0;
        running.SetHandler(kRaiseRequest, [&](const QStringList&) {
            ++raised;
            return InstanceReply{0, QStringLiteral("raised")};
        });
        running.SetHandler(QStringLiteral("echo"), [](const QStringList& arguments) {
            return InstanceReply{0, arguments.join(QLatin1Char('|'))};
        });
        running.SetHandler(QStringLiteral("fail"), [](const QStringList&) -> InstanceReply {
            throw Exception("could not");
        });
        QVERIFY(!running.HandOverOrListen({kRaiseRequest, {}}));
        QVERIFY(running.IsListening());

        const auto reply = LaterStart(path, request);
        QVERIFY(reply.has_value());
        COMPARE_TEXT(reply->message, message);
        QCOMPARE(reply->status, status);
        QCOMPARE(raised, request.name == QLatin1String(kRaiseRequest) ? 1 : 0);
        // The running copy goes on serving.
        COMPARE_TEXT(LaterStart(path, {QStringLiteral("echo"), {QStringLiteral("again")}})->message,
                     QStringLiteral("again"));
    }

    // Whatever lies at the socket's path when no copy runs, the start goes on and listens,
    // on a socket only its user may use, and a later start then reaches it.
    void startListensWhenNoCopyRuns_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("nothing") << "";
        QTest::newRow("the socket of a killed copy") << "dead socket";
        QTest::newRow("a plain file") << "file";
        QTest::newRow("the socket of a copy that ended") << "ended";
    }
    void startListensWhenNoCopyRuns() {
        QFETCH(QString, left);
        const QString path = socketPath(QStringLiteral("start-") + QString::number(qHash(left)));
        if (left == QLatin1String("dead socket"))
            LeaveDeadSocket(path);
        if (left == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (left == QLatin1String("ended")) {
            TSingleInstance ended(path);
            QVERIFY(!ended.HandOverOrListen({kRaiseRequest, {}}));
            QVERIFY(ended.IsListening());
        }
        TSingleInstance first(path);
        first.SetHandler(QStringLiteral("echo"), [](const QStringList& arguments) {
            return InstanceReply{0, arguments.value(0)};
        });
        QVERIFY(!first.HandOverOrListen({kRaiseRequest, {}}));
        QVERIFY(first.IsListening());
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_mode & 077, 0u);
        QCOMPARE(st.st_uid, ::getuid());
        COMPARE_TEXT(LaterStart(path, {QStringLiteral("echo"), {QStringLiteral("found")}})->message,
                     QStringLiteral("found"));
    }

    // A copy that holds the socket but does not answer (stopped, or hanging): the later
    // start says so and ends instead of waiting for ever or starting a second copy.
    void copyThatDoesNotAnswer() {
        const QString path = socketPath(QStringLiteral("silent"));
        QLocalServer silent;
        QVERIFY(silent.listen(path));
        TSingleInstance later(path);
        const auto reply = later.HandOverOrListen({kRaiseRequest, {}}, 300ms);
        QVERIFY(reply.has_value());
        QCOMPARE(reply->status, 1);
        QVERIFY2(reply->message.contains(QLatin1String("does not answer")), qPrintable(reply->message));
        QVERIFY(!later.IsListening());
    }

    // A handler slower than the later start's patience: the later start says the copy does
    // not answer, so what the handler began is called off (a fill must not follow).
    void answerThatComesTooLateIsCalledOff() {
        const QString path = socketPath(QStringLiteral("slow"));
        TSingleInstance running(path);
        bool calledOff = false, quickCalledOff = false;
        running.SetHandler(QStringLiteral("slow"), [&](const QStringList&) {
            QThread::msleep(600);
            return InstanceReply{0, {}, [&] { calledOff = true; }};
        });
        running.SetHandler(QStringLiteral("quick"), [&](const QStringList&) {
            return InstanceReply{0, {}, [&] { quickCalledOff = true; }};
        });
        QVERIFY(!running.HandOverOrListen({kRaiseRequest, {}}));
        auto later = std::async(std::launch::async, [&] {
            TSingleInstance instance(path);
            return instance.HandOverOrListen({QStringLiteral("slow"), {}}, 200ms);
        });
        QVERIFY(QTest::qWaitFor([&] { return later.wait_for(0s) == std::future_status::ready; }, 5000));
        const auto reply = later.get();
        QVERIFY(reply && reply->status == 1);
        QVERIFY(QTest::qWaitFor([&] { return calledOff; }, 5000));
        QCOMPARE(LaterStart(path, {QStringLiteral("quick"), {}})->status, 0);
        QVERIFY(!quickCalledOff);
    }

    // A request whose lengths declare more than its frame holds is refused as unreadable,
    // before anything of the declared size is made, and the copy goes on serving.
    void requestThatDeclaresMoreThanItHolds_data() {
        QTest::addColumn<QByteArray>("payload");
        const auto bytes = [](std::initializer_list<quint32> numbers, QByteArray tail = {}) {
            QByteArray b;
            QDataStream out(&b, QIODevice::WriteOnly);
            for (quint32 n : numbers)
                out << n;
            return b + tail;
        };
        // version 1, then the name's byte count.
        QTest::newRow("a name of 4 GB") << bytes({1, 0xFFFFFFFE});
        QTest::newRow("a name of an odd count") << bytes({1, 3}, "abc");
        // version 1, the name "e" (2 bytes), then the count of arguments.
        QTest::newRow("1 342 177 280 arguments (30 GB of texts)")
            << bytes({1, 2}, QByteArray("\0e", 2) + bytes({0x50000000}));
        QTest::newRow("3 arguments, 1 sent") << bytes({1, 2}, QByteArray("\0e", 2) + bytes({3, 0}));
        QTest::newRow("an argument of 2 GB") << bytes({1, 2}, QByteArray("\0e", 2) + bytes({1, 0x80000000}));
    }
    void requestThatDeclaresMoreThanItHolds() {
        QFETCH(QByteArray, payload);
        const QString path = socketPath(QStringLiteral("crafted"));
        TSingleInstance running(path);
        running.SetHandler(QStringLiteral("e"), [](const QStringList& arguments) {
            return InstanceReply{0, arguments.value(0)};
        });
        QVERIFY(!running.HandOverOrListen({kRaiseRequest, {}}));
        QCOMPARE(SendRawRequest(path, payload), kUnknownRequestStatus);
        COMPARE_TEXT(LaterStart(path, {QStringLiteral("e"), {QStringLiteral("still")}})->message,
                     QStringLiteral("still"));
    }

    void raiseShowsAHiddenOrMinimisedWindow_data() {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void raiseShowsAHiddenOrMinimisedWindow() {
        QFETCH(bool, minimised);
        QWidget window;
        if (minimised)
            window.showMinimized();
        RaiseWindow(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
