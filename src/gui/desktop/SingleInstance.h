#pragma once
// One running copy per user and profile file. The first start listens on local sockets in
// the user's runtime folder, named after the user and the profile; a later start on the
// same file, by whatever name, hands its request to that copy, prints the answer and ends.
// Two copies on one file would each save what they loaded, and the later save would undo
// the other's.
//
// A profile has two keys. The file's own, its device and inode, meets every name of the
// file: hard links, symbolic links, linked folders. The canonical path's stands in before
// the file exists (the first save makes it) and after a save that replaced the file by a
// new one (a file with one link is saved by rename, so its inode changes). A running copy
// listens on both and follows the file: when it is made or replaced, the copy takes the
// new file's key (and drops the old one, now another file's). A later start tries the
// file's key, then the path's, so
//   - two starts before the first save meet on the path's key (they name the file alike:
//     by one path, or through symbolic links, which the canonical path resolves);
//   - a start after the save meets a copy that started before it on either key;
//   - a second hard link made to a file that did not exist when the running copy
//     started is met once the copy has seen the file appear (its folder is watched).
// Two names that are not links of one file, before it exists, are two profiles until it
// does: a hard link needs an existing file.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/NativePath.h"
#include "instance/InstanceFrames.h"
#include "instance/InstanceSockets.h"

class QDeadlineTimer;
class QFileSystemWatcher;
class QLockFile;
class QSocketNotifier;
class QWidget;

namespace mizuka {

// The request of a plain start: show and raise the running copy's main bar.
inline constexpr char kRaiseRequest[] = "raise";

// Status of a reply to a request that the running copy does not know.
inline constexpr int kUnknownRequestStatus = 2;

// The sockets a profile is met on: InstanceSockets.h.

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<InstanceReply(const QStringList& arguments)>;

    // An empty socket path gives an instance that never finds another copy.
    explicit TSingleInstance(QString socketPath, QObject* parent = nullptr);
    // The instance on a profile's sockets, following the file once it listens.
    explicit TSingleInstance(const NativePath& profileFile, QObject* parent = nullptr);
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
    // A request whose connection stays open (the browser's host, kBrowserHostRequest): the
    // keeper takes the connected socket, and what came after the request, instead of a
    // reply, and owns it from then on.
    using Keeper = std::function<void(int fd, QByteArray buffered)>;
    void SetKeeper(const QString& name, Keeper keeper);
    // Runs a request here, as the handlers run one that comes through the socket.
    InstanceReply Dispatch(const InstanceRequest& request) const;

    bool IsListening() const { return !listening_.empty(); }
    // The sockets this copy listens on.
    QStringList ListeningOn() const;

private:
    struct Socket {
        QString path;
        int fd;
        QSocketNotifier* accept;
    };
    // The answer of the copy on `path`; nothing when none listens there.
    std::optional<InstanceReply> HandOver(const QString& path, const InstanceRequest& request,
                                          const QDeadlineTimer& deadline, QLockFile& lock);
    // Listens on the path in place of a copy that is gone; false when it cannot.
    bool Listen(const QString& path, QString* why);
    void StopListening(const QString& path);
    void Accept(int listenFd);
    void Serve(int fd);
    // The profile's folder changed: take the key of the file now there.
    void FollowFile();

    QStringList paths_;
    std::optional<NativePath> profile_;
    QString fileSocket_; // the file's key listened on, empty for none
    QFileSystemWatcher* watcher_ = nullptr;
    std::vector<Socket> listening_;
    std::map<QString, Handler> handlers_;
    std::map<QString, Keeper> keepers_;
};

// Shows the window if it was hidden or minimised and brings it to the front.
void RaiseWindow(QWidget* window);

// Prints a reply's message as one line on standard error, control characters left out.
void PrintReply(const InstanceReply& reply);

} // namespace mizuka
