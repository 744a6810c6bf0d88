// The fill's clipboard on Wayland against a real compositor with data control (KWin's
// virtual back end): what the selection held, every format and its bytes (the primary
// selection too), kept and given back exactly; the item offered without the focus, read
// back, marked, its reads by another program (wl-paste) reported and its own read-back
// not; a secret emptied after; an owner that does not answer costs only the deadline.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "gui/fill/WaylandClipboard.h"
#include "TextCompare.h"

using namespace mizuka;

namespace {

const char* const Kwin = "/usr/bin/kwin_wayland";
const QString Socket = u"mizuka-clipboard-test"_qs;

} // namespace

class TestWaylandClipboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keptAndGivenBack_data();
    void keptAndGivenBack();
    void ownerThatDoesNotAnswer();

private:
    // What wl-paste gives with `args`; null when it fails.
    QByteArray Paste(const QStringList& args);

    QTemporaryDir runtime_;
    QProcess kwin_;
};

QByteArray TestWaylandClipboard::Paste(const QStringList& args) {
    // The event loop runs meanwhile: the item is served from it.
    QProcess paste;
    paste.start(u"wl-paste"_qs, QStringList{u"--no-newline"_qs} + args);
    if (!paste.waitForStarted() ||
        !QTest::qWaitFor([&] { return paste.state() == QProcess::NotRunning; }, 5000)) {
        paste.kill();
        paste.waitForFinished();
        return {};
    }
    if (paste.exitStatus() != QProcess::NormalExit || paste.exitCode() != 0) return {};
    QByteArray out = paste.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

void TestWaylandClipboard::initTestCase() {
    if (!QFileInfo::exists(QString::fromLatin1(Kwin)) ||
        QStandardPaths::findExecutable(u"wl-paste"_qs).isEmpty())
        QSKIP("kwin_wayland (kwin-wayland) or wl-paste (wl-clipboard) is not installed");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    qputenv("WAYLAND_DISPLAY", Socket.toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its own platform plugin refuses a program that is not called kwin_wayland, as it
    // is when started through the loader (which a missing file capability needs).
    env.insert(u"KWIN_FORCE_OWN_QPA"_qs, u"1"_qs);
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
    env.remove(u"DISPLAY"_qs);
    kwin_.setProcessEnvironment(env);
    kwin_.setStandardOutputFile(QProcess::nullDevice());
    kwin_.setStandardErrorFile(QProcess::nullDevice());
    kwin_.start(u"/lib64/ld-linux-x86-64.so.2"_qs,
                {QString::fromLatin1(Kwin), u"--virtual"_qs, u"--no-lockscreen"_qs,
                 u"--socket"_qs, Socket, u"--width"_qs, u"640"_qs, u"--height"_qs, u"480"_qs});
    QVERIFY(kwin_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime_.filePath(Socket)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(TWaylandClipboard::Connect() != nullptr, 10000);
}

void TestWaylandClipboard::cleanupTestCase() {
    kwin_.terminate();
    if (!kwin_.waitForFinished(3000)) kwin_.kill();
    kwin_.waitForFinished();
}

void TestWaylandClipboard::keptAndGivenBack_data() {
    QTest::addColumn<bool>("secret");
    QTest::addColumn<bool>("empty"); // the clipboard emptied at the end
    QTest::newRow("an item: the user's formats back") << false << false;
    QTest::newRow("a password: marked, and the clipboard emptied after") << true << true;
}

void TestWaylandClipboard::keptAndGivenBack() {
    QFETCH(bool, secret);
    QFETCH(bool, empty);
    // The user's clipboard: formats of another program, bytes that are not text among
    // them, and a primary selection of its own.
    auto user = TWaylandClipboard::Connect();
    QVERIFY(user);
    const TWaylandClipboard::Formats formats{
        {"text/plain;charset=utf-8", "元の文"},
        {"text/html", "<b>元</b>"},
        {"application/x-mizuka-test", QByteArray("\x00\x82\xa0\xff\r\n", 6)}};
    const TWaylandClipboard::Formats primary{{"text/plain;charset=utf-8", "選んだ文"}};
    QVERIFY(user->SetSelection(false, formats));
    QVERIFY(user->SetSelection(true, primary));
    QTRY_COMPARE(Paste({}), QByteArray("元の文"));

    auto fill = TWaylandClipboard::Connect();
    QVERIFY(fill);
    std::vector<std::pair<int, ItemReader>> reads;
    fill->Read = [&](int serial, ItemReader reader) { reads.emplace_back(serial, reader); };
    QCOMPARE(fill->Keep(true, 1000), TFillClipboard::Kept::Saved);
    user.reset(); // the user's program ends: only what was kept can come back

    const QString item = secret ? u"pa55-ワード"_qs : u"山田　花子"_qs;
    QVERIFY(fill->Offer(7, item, secret, true, 0));
    QVERIFY(fill->Offered());
    QVERIFY(reads.empty()); // the read-back is not a paste
    QCOMPARE(QString::fromUtf8(Paste({})), item);
    QCOMPARE(QString::fromUtf8(Paste({u"--primary"_qs})), item);
    QVERIFY(!reads.empty());
    for (const auto& [serial, reader] : reads) {
        QCOMPARE(serial, 7);
        QCOMPARE(reader, ItemReader::Unknown);
    }
    QCOMPARE(Paste({u"--type"_qs, u"application/x-copyq-hidden"_qs}), QByteArray("1"));
    QCOMPARE(Paste({u"--type"_qs, u"x-kde-passwordManagerHint"_qs}),
             secret ? QByteArray("secret") : QByteArray());

    fill->GiveBack(empty);
    auto reader = TWaylandClipboard::Connect();
    QVERIFY(reader);
    for (bool p : {false, true}) {
        bool answered = false;
        const TWaylandClipboard::Formats back = reader->ReadSelection(p, 1000, &answered);
        QVERIFY(answered);
        QCOMPARE(back, empty ? TWaylandClipboard::Formats{} : p ? primary : formats);
    }
}

void TestWaylandClipboard::ownerThatDoesNotAnswer() {
    // wl-copy stopped: it holds the selection and answers nothing.
    QProcess copy;
    copy.start(u"wl-copy"_qs, {u"--foreground"_qs, u"何か"_qs});
    QVERIFY(copy.waitForStarted());
    QTRY_COMPARE(Paste({}), QByteArray("何か"));
    ::kill(pid_t(copy.processId()), SIGSTOP);
    auto fill = TWaylandClipboard::Connect();
    QVERIFY(fill);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(fill->Keep(false, 300), TFillClipboard::Kept::NoAnswer);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    ::kill(pid_t(copy.processId()), SIGCONT);
    copy.kill();
    copy.waitForFinished();
}

QTEST_GUILESS_MAIN(TestWaylandClipboard)
#include "tst_waylandclipboard.moc"
