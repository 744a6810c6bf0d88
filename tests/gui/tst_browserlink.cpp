// The browser host's line to the running Mizuka, both real ends on the profile's own
// socket: the host finds a copy that runs, one started later, and one started again after
// the first went; a hand-over reaches the host and its answer comes back; a copy that does
// not know the line turns it down and still answers a later start.

#include <atomic>
#include <thread>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "browser/MizukaLink.h"
#include "gui/desktop/SingleInstance.h"
#include "instance/BrowserLinks.h"
#include "text/CodePageQString.h"

using namespace mizuka;

namespace {

// The running copy: listening on the profile's sockets, keeping the hosts' lines (unless
// it is of a version that does not know them).
struct Running {
    Running(const NativePath& profile, bool knowsTheLine) : instance(profile) {
        if (knowsTheLine)
            instance.SetKeeper(QString::fromLatin1(kBrowserHostRequest),
                               [this](int fd, QByteArray rest) { links.Adopt(fd, std::move(rest)); });
        instance.SetHandler(QString::fromLatin1(kRaiseRequest),
                            [](const QStringList&) { return InstanceReply{0, u"raised"_qs}; });
        const auto reply = instance.HandOverOrListen({QString::fromLatin1(kRaiseRequest), {}});
        if (reply) qWarning("another copy answered: %s", qPrintable(reply->message));
    }
    TBrowserLinks links;
    TSingleInstance instance;
};

// What an offer of the running copy got back.
std::optional<bool> Offered(TBrowserLinks& links) {
    std::optional<bool> got;
    links.Offer(std::chrono::milliseconds(5000), [&](bool taken) { got = taken; });
    return QTest::qWaitFor([&] { return got.has_value(); }, 6000) ? got : std::nullopt;
}

} // namespace

class TestBrowserLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void handOverReachesTheHost();
    void findsACopyStartedLaterAndAgain();
    void copyThatDoesNotKnowTheLine();

private:
    ProfileLocation Profile() const {
        return {false, ToNativePath(dir_.filePath(u"mizuka.INI"_qs)), ToNativePath(dir_.path() + u'/')};
    }
    QTemporaryDir runtime_, dir_;
};

void TestBrowserLink::initTestCase() {
    QVERIFY(runtime_.isValid() && dir_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
}

void TestBrowserLink::handOverReachesTheHost() {
    Running mizuka(Profile().file, true);
    QVERIFY(mizuka.instance.IsListening());
    bool answerTaken = true;
    int starts = 0;
    TMizukaLink link(Profile(), [&](std::function<void(bool)> answer) {
        ++starts;
        answer(answerTaken);
    });
    QSignalSpy linked(&link, &TMizukaLink::LinkedChanged);
    link.Announce();
    QTRY_VERIFY(link.IsLinked());
    QCOMPARE(mizuka.links.Count(), 1);
    QCOMPARE(Offered(mizuka.links), std::optional<bool>(true));
    answerTaken = false;
    QCOMPARE(Offered(mizuka.links), std::optional<bool>(false));
    QCOMPARE(starts, 2);
    QCOMPARE(linked.size(), 1);
}

void TestBrowserLink::findsACopyStartedLaterAndAgain() {
    TMizukaLink link(Profile(), [](std::function<void(bool)> answer) { answer(true); });
    link.SetRetryForTesting(50);
    link.Announce();
    QTest::qWait(120);
    QVERIFY(!link.IsLinked());
    for (int run = 0; run < 2; ++run) {
        auto mizuka = std::make_unique<Running>(Profile().file, true);
        QTRY_VERIFY2(link.IsLinked(), run == 0 ? "a copy started later" : "a copy started again");
        QCOMPARE(Offered(mizuka->links), std::optional<bool>(true));
        mizuka.reset();
        QTRY_VERIFY(!link.IsLinked());
    }
}

void TestBrowserLink::copyThatDoesNotKnowTheLine() {
    Running older(Profile().file, false);
    TMizukaLink link(Profile(), [](std::function<void(bool)> answer) { answer(true); });
    link.SetRetryForTesting(30);
    link.Announce();
    QTest::qWait(200);
    QVERIFY(!link.IsLinked());
    QCOMPARE(older.links.Count(), 0);
    // The copy goes on answering what it knows: a later start, from a thread of its own
    // while this one serves.
    std::optional<InstanceReply> reply;
    std::atomic<bool> done = false;
    std::thread start([&] {
        TSingleInstance later(Profile().file);
        reply = later.HandOverOrListen({QString::fromLatin1(kRaiseRequest), {}});
        done = true;
    });
    QTest::qWaitFor([&] { return done.load(); }, 10000);
    start.join();
    QVERIFY(reply.has_value());
    QCOMPARE(reply->message, u"raised"_qs);
}

QTEST_GUILESS_MAIN(TestBrowserLink)

#include "tst_browserlink.moc"
