// The fill handed to the browser extension: while a host is linked, `mizuka --fill` (the
// request, as a later start sends it) first offers the fill to the extension when a
// browser window has the focus, or when the focused window cannot be seen; taken, nothing
// is pasted and the request succeeds; left, unanswered or with the host gone, the pasting
// fill runs as before. The host is a fake peer on a socket pair.

#include <sys/socket.h>

#include "FillFakes.h"
#include "gui/fill/FillCommand.h"
#include "instance/BrowserLinks.h"
#include "instance/LinkSocket.h"

using namespace mizuka;
using namespace filltest;

namespace {

// What the fake host does with a start.
enum class Host { None, Takes, Leaves, Silent, Goes };

// The host's end of a line: it checks the running copy's first reply, then answers each
// start as told.
class FakeHost {
public:
    FakeHost(TBrowserLinks& links, Host does) : does_(does) {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0);
        peer_ = std::make_unique<TLinkSocket>(fds[1]);
        peer_->Received = [this](const QByteArray& payload) { Received(payload); };
        links.Adopt(fds[0]);
    }
    int starts = 0;
    bool accepted = false;

private:
    void Received(const QByteArray& payload) {
        if (!accepted) {
            const auto reply = DecodeReply(payload);
            accepted = reply && reply->status == 0;
            return;
        }
        const auto start = DecodeRequest(payload);
        QVERIFY(start && start->name == QLatin1String(kBrowserStart) && start->arguments.size() == 1);
        ++starts;
        const auto answer = [&](const char* how) {
            peer_->Send(EncodeRequest(
                {QString::fromLatin1(kBrowserStarted), {start->arguments[0], QString::fromLatin1(how)}}));
        };
        if (does_ == Host::Takes) answer(kBrowserTaken);
        if (does_ == Host::Leaves) answer(kBrowserLeft);
        if (does_ == Host::Goes) peer_->Shut();
    }

    Host does_;
    std::unique_ptr<TLinkSocket> peer_;
};

} // namespace

Q_DECLARE_METATYPE(Host)

class TestBrowserHandOff : public QObject {
    Q_OBJECT

private slots:
    void fillGoesToTheExtensionOrIsPasted_data();
    void fillGoesToTheExtensionOrIsPasted();
};

void TestBrowserHandOff::fillGoesToTheExtensionOrIsPasted_data() {
    QTest::addColumn<Host>("host");
    QTest::addColumn<WindowId>("focused");
    QTest::addColumn<int>("starts"); // how many the host was sent
    QTest::addColumn<bool>("pasted");
    QTest::newRow("no host: pasted") << Host::None << Browser << 0 << true;
    QTest::newRow("browser, taken: not pasted") << Host::Takes << Browser << 1 << false;
    QTest::newRow("browser, left: pasted") << Host::Leaves << Browser << 1 << true;
    QTest::newRow("browser, no answer: pasted after the wait") << Host::Silent << Browser << 1 << true;
    QTest::newRow("browser, host gone: pasted") << Host::Goes << Browser << 1 << true;
    QTest::newRow("another program: pasted, not offered") << Host::Takes << Other << 0 << true;
    QTest::newRow("window not seen (Wayland): taken") << Host::Takes << WindowId(0) << 1 << false;
}

void TestBrowserHandOff::fillGoesToTheExtensionOrIsPasted() {
    QFETCH(Host, host);
    QFETCH(WindowId, focused);
    QFETCH(int, starts);
    QFETCH(bool, pasted);
    testsupport::TheSeams().Clear();
    testsupport::Windows w;
    w.WriteProfile("[全角]\r\nSeinm=山田\r\nNamem=花子\r\n[入力手順]\r\n短い=名前:全角\r\n");
    w.Start();
    TFillControl* fill = w.form1->Fill();
    FakeDesktop& desktop = GiveFakeDesktop(fill);
    desktop.active = focused;
    TBrowserLinks links;
    fill->SetBrowserLinks(&links);
    std::unique_ptr<FakeHost> fake;
    if (host != Host::None) {
        fake = std::make_unique<FakeHost>(links, host);
        QTRY_VERIFY(fake->accepted);
    }
    // As `mizuka --fill 短い` reaches the running copy.
    TSingleInstance instance(QString{});
    AddFillHandler(instance);
    QSignalSpy finished(fill->Filler(), &TFiller::Finished);
    const InstanceReply reply = instance.Dispatch({QString::fromLatin1(kFillRequest), {u"短い"_qs}});
    COMPARE_TEXT(reply.message, QString());
    QCOMPARE(reply.status, 0);
    QCOMPARE(fake ? fake->starts : 0, starts);
    if (pasted) {
        QVERIFY(finished.wait(10000));
        COMPARE_TEXT(desktop.typed, u"山田花子"_qs);
    } else {
        QVERIFY(!fill->Filler()->Running());
        QTest::qWait(50);
        QVERIFY(desktop.keys.empty());
    }
    QCOMPARE(testsupport::TheSeams().boxes.size(), 0);
}

MIZUKA_WINDOWS_TEST_MAIN(TestBrowserHandOff, true)

#include "tst_browserhandoff.moc"
