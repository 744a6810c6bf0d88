#pragma once
// One end of a connection that stays open on a single-instance socket: it reads the frames
// that come (InstanceFrames.h) and sends its own. The messages are small; one that the
// socket cannot take at once means a peer that has stopped reading, and the link is shut.

#include <functional>

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace mizuka {

class TLinkSocket : public QObject {
    Q_OBJECT

public:
    // Takes the connected, non-blocking socket `fd`; `buffered` is what was read of it
    // already, after the frames taken.
    explicit TLinkSocket(int fd, QByteArray buffered = {}, QObject* parent = nullptr);
    ~TLinkSocket() override;

    // Sends the payload in its frame; false (and the link shut) when it cannot.
    bool Send(const QByteArray& payload);
    bool IsOpen() const { return fd_ >= 0; }
    // Shuts the link; Closed is not called for it.
    void Shut();

    // Each whole frame's payload, in turn.
    std::function<void(const QByteArray& payload)> Received;
    // The peer went, sent a frame too long, or stopped reading: the link is shut.
    std::function<void()> Closed;

private:
    void Read();
    void Lost();

    int fd_;
    QByteArray buffer_;
    QSocketNotifier* notifier_;
};

} // namespace mizuka
