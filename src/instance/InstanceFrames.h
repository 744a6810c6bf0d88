#pragma once
// What a later start and the running copy exchange on the single-instance socket, and its
// frames: a 32-bit big-endian byte count, then a request or a reply. Every length a frame
// declares is checked against what it holds before anything of that size is made.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mizuka {

// The browser's host saying it is there: the one request whose connection stays open, for
// the messages of BrowserLinks.h, until either side goes.
inline constexpr char kBrowserHostRequest[] = "browser-host";

// What a later start asks of the running copy: a request name and its arguments.
struct InstanceRequest {
    QString name;
    QStringList arguments;
};

// The running copy's answer. The later start prints the message (when there is one) as
// one line on standard error and ends with the status.
struct InstanceReply {
    InstanceReply() = default;
    InstanceReply(int s, QString m, std::function<void()> u = {})
        : status(s), message(std::move(m)), undelivered(std::move(u)) {}
    int status = 0;
    QString message;
    // Run when the reply could not reach the later start (it stopped waiting): what the
    // handler began must not go on behind a start that was told it failed.
    std::function<void()> undelivered;
};

// A payload in its frame.
QByteArray Frame(const QByteArray& payload);
// The first whole frame's payload, taken off the front of `buffer`; nothing while the
// frame is not whole. `bad` is set for a frame longer than any request may be.
std::optional<QByteArray> TakeFrame(QByteArray& buffer, bool& bad);

QByteArray EncodeRequest(const InstanceRequest& request);
std::optional<InstanceRequest> DecodeRequest(const QByteArray& payload);
QByteArray EncodeReply(const InstanceReply& reply);
std::optional<InstanceReply> DecodeReply(const QByteArray& payload);

} // namespace mizuka
