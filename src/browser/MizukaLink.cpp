#include "browser/MizukaLink.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <QTimer>

#include "core/Descriptor.h"
#include "instance/BrowserLinks.h"
#include "instance/InstanceFrames.h"
#include "instance/InstanceSockets.h"
#include "instance/LinkSocket.h"

namespace mizuka {

namespace {

// A running copy answers the request at once; one that does not is as good as none.
constexpr int kAcceptWaitMs = 5000;

// A connected, non-blocking socket to `path`, or -1 when nobody listens there.
int ConnectTo(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return -1;
    int done;
    do {
        done = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (done != 0 && errno == EINTR);
    return done == 0 ? fd.release() : -1;
}

} // namespace

TMizukaLink::TMizukaLink(const ProfileLocation& where, Start start, QObject* parent)
    : QObject(parent), where_(where), start_(std::move(start)), retry_(new QTimer(this)),
      acceptWait_(new QTimer(this)) {
    retry_->setSingleShot(true);
    retry_->setInterval(RetryMs);
    connect(retry_, &QTimer::timeout, this, &TMizukaLink::TryNow);
    acceptWait_->setSingleShot(true);
    acceptWait_->setInterval(kAcceptWaitMs);
    connect(acceptWait_, &QTimer::timeout, this, &TMizukaLink::Lost);
}

TMizukaLink::~TMizukaLink() = default;

void TMizukaLink::SetRetryForTesting(int ms) {
    retry_->setInterval(ms);
}

void TMizukaLink::Announce() {
    announced_ = true;
    if (!link_) TryNow();
}

void TMizukaLink::TryNow() {
    if (link_) return;
    // The sockets are named afresh each time: the profile may have been made meanwhile.
    for (const QString& path : InstanceSocketPaths(where_.file)) {
        const int fd = ConnectTo(path);
        if (fd < 0) continue;
        link_ = std::make_unique<TLinkSocket>(fd);
        link_->Received = [this](const QByteArray& payload) { Received(payload); };
        link_->Closed = [this] { Lost(); };
        if (link_->Send(EncodeRequest(
                InstanceRequest{QString::fromLatin1(kBrowserHostRequest), {}}))) {
            acceptWait_->start();
            return;
        }
        link_.reset();
    }
    retry_->start();
}

void TMizukaLink::Lost() {
    acceptWait_->stop();
    if (link_) {
        link_->Shut();
        // Not while its own code runs (this may be called from it).
        link_.release()->deleteLater();
    }
    const bool was = std::exchange(linked_, false);
    if (was) emit LinkedChanged(false);
    if (announced_) retry_->start();
}

void TMizukaLink::Received(const QByteArray& payload) {
    if (!linked_) {
        // The first frame is the running copy's reply to the request: 0 when it keeps
        // the line; a copy that does not know it says so and closes.
        const auto reply = DecodeReply(payload);
        if (!reply || reply->status != 0) {
            Lost();
            return;
        }
        acceptWait_->stop();
        linked_ = true;
        emit LinkedChanged(true);
        return;
    }
    const auto message = DecodeRequest(payload);
    if (!message || message->name != QLatin1String(kBrowserStart) || message->arguments.size() != 1) {
        Lost();
        return;
    }
    const QString id = message->arguments[0];
    QPointer<TLinkSocket> link(link_.get());
    const auto answer = [link, id](bool taken) {
        // The line may have gone (and another come) while the browser looked.
        if (!link || !link->IsOpen()) return;
        link->Send(EncodeRequest(InstanceRequest{
            QString::fromLatin1(kBrowserStarted),
            {id, QString::fromLatin1(taken ? kBrowserTaken : kBrowserLeft)}}));
    };
    if (start_)
        start_(answer);
    else
        answer(false);
}

} // namespace mizuka
