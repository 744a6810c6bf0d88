#pragma once
// One running copy per user and profile. The first start listens on a local socket in the
// user's runtime folder, named after the user and the profile; a later start on the same
// profile hands its request to that copy, prints the answer and ends. Two copies on one
// profile would each save what they loaded, and the later save would undo the other's.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/NativePath.h"

class QSocketNotifier;
class QWidget;

namespace mizuka {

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

// The request of a plain start: show and raise the running copy's main bar.
inline constexpr char kRaiseRequest[] = "raise";

// Status of a reply to a request that the running copy does not know.
inline constexpr int kUnknownRequestStatus = 2;

// The socket for a profile file: in the user's runtime folder ($XDG_RUNTIME_DIR, or the
// private folder Qt makes when it is unset), named after the user id and a hash of the
// profile's canonical path, so that links to one profile meet and other profiles do not.
// Empty when the user has no usable runtime folder.
QString InstanceSocketPath(const NativePath& profileFile);

// The profile's path with every link resolved, also when the file or its folders do not
// exist yet (the part that exists is resolved, the rest appended).
QString CanonicalProfilePath(const QString& profileFile);

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<InstanceReply(const QStringList& arguments)>;

    // An empty socket path gives an instance that never finds another copy.
    explicit TSingleInstance(QString socketPath, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Hands the request to the copy running on the socket and returns its answer; when no
    // copy runs there (also when a crashed copy left its socket behind), this copy starts
    // to listen and nothing is returned. A copy that takes the request but does not answer
    // within `timeout` gives status 1 and a message saying so.
    std::optional<InstanceReply> HandOverOrListen(
        const InstanceRequest& request,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The handler of a request name, run on the GUI thread when a later start sends it.
    void SetHandler(const QString& name, Handler handler);
    // Runs a request here, as the handlers run one that comes through the socket.
    InstanceReply Dispatch(const InstanceRequest& request) const;

    bool IsListening() const;
    const QString& SocketPath() const { return path_; }

private:
    // Listens on the socket path in place of a copy that is gone; false when it cannot.
    bool Listen(QString* why);
    void Accept();
    void Serve(int fd);

    QString path_;
    int listenFd_ = -1;
    QSocketNotifier* accept_ = nullptr;
    std::map<QString, Handler> handlers_;
};

// Shows the window if it was hidden or minimised and brings it to the front.
void RaiseWindow(QWidget* window);

// Prints a reply's message as one line on standard error, control characters left out.
void PrintReply(const InstanceReply& reply);

} // namespace mizuka
