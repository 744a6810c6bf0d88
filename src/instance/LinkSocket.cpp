#include "instance/LinkSocket.h"

#include <cerrno>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "instance/InstanceFrames.h"

namespace mizuka {

TLinkSocket::TLinkSocket(int fd, QByteArray buffered, QObject* parent)
    : QObject(parent), fd_(fd), buffer_(std::move(buffered)),
      notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &TLinkSocket::Read);
    // Frames that came with the first one are handled once the owner has set Received.
    if (!buffer_.isEmpty()) QTimer::singleShot(0, this, &TLinkSocket::Read);
}

TLinkSocket::~TLinkSocket() {
    Shut();
}

void TLinkSocket::Shut() {
    if (fd_ < 0) return;
    notifier_->setEnabled(false);
    ::close(std::exchange(fd_, -1));
}

void TLinkSocket::Lost() {
    Shut();
    if (Closed) Closed();
}

bool TLinkSocket::Send(const QByteArray& payload) {
    if (fd_ < 0) return false;
    const QByteArray frame = Frame(payload);
    ssize_t n;
    do {
        n = ::send(fd_, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n == frame.size()) return true;
    // Called from within the owner's own code: it hears of the loss after it returns.
    Shut();
    QTimer::singleShot(0, this, [this] {
        if (Closed) Closed();
    });
    return false;
}

void TLinkSocket::Read() {
    if (fd_ < 0) return;
    bool gone = false;
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer_.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        gone = n == 0 || errno != EAGAIN;
        break;
    }
    // The handler may shut the link or let this object go.
    QPointer<TLinkSocket> self(this);
    for (;;) {
        bool bad = false;
        const auto payload = TakeFrame(buffer_, bad);
        if (bad) {
            Lost();
            return;
        }
        if (!payload) break;
        if (Received) Received(*payload);
        if (!self || fd_ < 0) return;
    }
    if (gone) Lost();
}

} // namespace mizuka
