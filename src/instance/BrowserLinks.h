#pragma once
// The running Mizuka's end of the links its browser hosts keep open. A host connects to the
// profile's single-instance socket with kBrowserHostRequest; the running copy answers it
// with a reply of status 0 and keeps the connection. From then on both sides send requests
// (InstanceFrames.h) on it:
//
//   Mizuka → host:  start   [id]            fill the focused tab, if a window of the
//                                           browser has the focus
//   host → Mizuka:  started [id, "taken"]   the extension took it
//                   started [id, "left"]    it did not (no window of it had the focus)
//
// A copy that does not know the request answers status 2 and closes; the host tries again
// later, as it does when no copy runs.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

namespace mizuka {

class TLinkSocket;

inline constexpr char kBrowserStart[] = "start";
inline constexpr char kBrowserStarted[] = "started";
inline constexpr char kBrowserTaken[] = "taken";
inline constexpr char kBrowserLeft[] = "left";

class TBrowserLinks : public QObject {
    Q_OBJECT

public:
    explicit TBrowserLinks(QObject* parent = nullptr);
    ~TBrowserLinks() override;

    // Keeps the connection of a host that sent kBrowserHostRequest (`buffered`: what came
    // after the request) and tells it so.
    void Adopt(int fd, QByteArray buffered = {});
    // How many hosts are linked now.
    int Count() const { return int(links_.size()); }

    // Asks every linked host to have its extension fill the focused tab. `answer` is
    // called once: true as soon as one took it; false when every one left it, went, or
    // none answered within `wait` (also at once, when no host is linked).
    void Offer(std::chrono::milliseconds wait, std::function<void(bool taken)> answer);
    // The same, waiting for the answer in an event loop of its own.
    bool OfferAndWait(std::chrono::milliseconds wait);

signals:
    void CountChanged(int count);

private:
    struct Pending {
        std::function<void(bool)> answer;
        std::vector<const TLinkSocket*> asked; // who has not answered yet
    };
    void Received(TLinkSocket* link, const QByteArray& payload);
    void Drop(TLinkSocket* link);
    void Answer(const QString& id, bool taken);
    // A host no longer to be waited for: the offers it was asked fail when none is left.
    void NotWaitingFor(const TLinkSocket* link);

    std::vector<std::unique_ptr<TLinkSocket>> links_;
    std::map<QString, Pending> pending_;
    quint64 nextId_ = 1;
};

} // namespace mizuka
