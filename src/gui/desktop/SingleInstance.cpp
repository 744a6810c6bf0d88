#include "gui/desktop/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include "core/Descriptor.h"
#include "core/Exception.h"
#include "text/CodePageQString.h"
#include "gui/desktop/CommandLineTexts.h"
#include "instance/InstanceFrames.h"

namespace mizuka {

namespace {

// A connection that sends no whole request in this time is dropped.
constexpr int kServeTimeoutMs = 5000;

void PrintLine(const QString& line) {
    QString shown;
    for (QChar c : line)
        if (c.category() != QChar::Other_Control)
            shown += c;
    const QByteArray bytes = shown.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

InstanceReply NoAnswer(const QString& path) {
    return {1, QString::fromUtf8(InMessageLanguage(
                   "mizuka: a copy is already running on this profile (%1), but it does not "
                   "answer",
                   "mizuka: このプロファイル（%1）で Mizuka が動いていますが、答えません"))
                   .arg(path)};
}

// The socket's address; false when the path does not fit one.
bool AddressOf(const QString& path, sockaddr_un& address) {
    const QByteArray native = QFile::encodeName(path);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

// Whether a copy listens on the socket.
bool Answers(const QString& path) {
    sockaddr_un address{};
    if (!AddressOf(path, address)) return false;
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    return socket.get() >= 0 &&
           ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Waits until `fd` is ready for `events` or the deadline has passed.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 1 << 30)));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// Writes all of `bytes` to the non-blocking `fd` before the deadline.
bool WriteAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// One connection of a later start: its socket, closed with it, and what it sent so far.
class Peer : public QSocketNotifier {
public:
    explicit Peer(int fd, QObject* parent) : QSocketNotifier(fd, QSocketNotifier::Read, parent) {}
    ~Peer() override { Shut(); }

    // Closes the socket; the peer goes once the event loop has it again.
    void Close() {
        if (fd_ < 0) return;
        Shut();
        deleteLater();
    }
    int Fd() const { return fd_; }
    // Gives the socket to another owner; the peer goes as after Close.
    int Release() {
        setEnabled(false);
        deleteLater();
        return std::exchange(fd_, -1);
    }

    QByteArray buffer;
    bool served = false;

private:
    void Shut() {
        if (fd_ < 0) return;
        setEnabled(false);
        ::close(std::exchange(fd_, -1));
    }

    int fd_ = int(socket());
};

} // namespace

TSingleInstance::TSingleInstance(QString socketPath, QObject* parent) : QObject(parent) {
    if (!socketPath.isEmpty()) paths_ << socketPath;
}

TSingleInstance::TSingleInstance(const NativePath& profileFile, QObject* parent)
    : QObject(parent), profile_(profileFile) {}

TSingleInstance::~TSingleInstance() {
    // The sockets go with the copy, so the next start need not clear them.
    while (!listening_.empty())
        StopListening(listening_.back().path);
}

QStringList TSingleInstance::ListeningOn() const {
    QStringList paths;
    for (const Socket& s : listening_)
        paths << s.path;
    return paths;
}

void TSingleInstance::SetHandler(const QString& name, Handler handler) {
    handlers_[name] = std::move(handler);
}

void TSingleInstance::SetKeeper(const QString& name, Keeper keeper) {
    keepers_[name] = std::move(keeper);
}

InstanceReply TSingleInstance::Dispatch(const InstanceRequest& request) const {
    const auto found = handlers_.find(request.name);
    if (found == handlers_.end())
        return {kUnknownRequestStatus,
                QString::fromUtf8(InMessageLanguage(
                    "mizuka: the running copy does not know the request \"%1\"",
                    "mizuka: 動いている Mizuka は要求「%1」を知りません"))
                    .arg(request.name)};
    try {
        return found->second(request.arguments);
    } catch (const Exception& e) {
        return {1, QStringLiteral("mizuka: ") + FromCp932(e.Message())};
    }
}

std::optional<InstanceReply> TSingleInstance::HandOverOrListen(const InstanceRequest& request,
                                                               std::chrono::milliseconds timeout) {
    if (IsListening()) return std::nullopt;
    if (profile_) paths_ = InstanceSocketPaths(*profile_);
    if (paths_.isEmpty()) return std::nullopt;
    const QDeadlineTimer deadline(timeout);
    // Two starts at once must not both clear a socket and listen: one of them would be
    // unreachable. The lock is the QLockFile's own; it is taken over when its holder died.
    // It is the first key's: two names of an existing file share it.
    QLockFile lock(paths_.front() + QStringLiteral(".lock"));
    lock.tryLock(int(std::min<qint64>(deadline.remainingTime(), 5000)));
    for (const QString& path : paths_)
        if (auto reply = HandOver(path, request, deadline, lock)) return reply;
    // Nobody listens: either there is no socket, or a copy that ended without closing it
    // (a crash, a kill) left it behind. Either way this copy takes the names.
    for (const QString& path : paths_) {
        QString why;
        if (!Listen(path, &why))
            PrintLine(QString::fromUtf8(InMessageLanguage(
                          "mizuka: cannot listen on %1 (%2); a second start on this profile "
                          "may start a second copy",
                          "mizuka: %1 で待ち受けできません（%2）。このプロファイルでもう一度"
                          "起動すると、二つ目の Mizuka が動くことがあります"))
                          .arg(path, why));
    }
    if (profile_ && IsListening()) {
        fileSocket_ = paths_.size() > 1 && ListeningOn().contains(paths_.front()) ? paths_.front() : QString();
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TSingleInstance::FollowFile);
        FollowFile();
    }
    return std::nullopt;
}

std::optional<InstanceReply> TSingleInstance::HandOver(const QString& path,
                                                       const InstanceRequest& request,
                                                       const QDeadlineTimer& deadline,
                                                       QLockFile& lock) {
    // Plain local sockets: the toolkit's network module would cost the start-up its
    // libraries (two megabytes resident) for this one exchange.
    sockaddr_un address{};
    if (!AddressOf(path, address)) return std::nullopt;
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    int connected = -1;
    // A full backlog (a copy that stopped taking connections) says EAGAIN: try again
    // until the deadline, then it does not answer.
    while (socket.get() >= 0 &&
           (connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                                  sizeof address)) != 0 &&
           (errno == EINTR || errno == EAGAIN)) {
        if (deadline.hasExpired()) return NoAnswer(path);
        ::usleep(10000);
    }
    if (connected != 0) return std::nullopt;
    if (lock.isLocked()) lock.unlock();
    if (!WriteAll(socket.get(), Frame(EncodeRequest(request)), deadline)) return NoAnswer(path);
    QByteArray buffer;
    bool bad = false;
    for (;;) {
        if (const auto payload = TakeFrame(buffer, bad)) {
            if (const auto reply = DecodeReply(*payload)) return reply;
            return NoAnswer(path);
        }
        if (bad || !WaitFor(socket.get(), POLLIN, deadline)) return NoAnswer(path);
        char chunk[4096];
        const ssize_t n = ::recv(socket.get(), chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return NoAnswer(path);
        if (n > 0) buffer.append(chunk, n);
    }
}

void TSingleInstance::FollowFile() {
    const QString wanted = InstanceFileSocketPath(*profile_);
    if (wanted != fileSocket_) {
        // The file at the path is another one now (made, or replaced by a save): the old
        // key names a file that is not this profile any more.
        if (!fileSocket_.isEmpty()) StopListening(fileSocket_);
        fileSocket_.clear();
        QString why;
        QLockFile lock(wanted + QStringLiteral(".lock"));
        // Another copy already on the new file keeps it; a start under way may take it.
        if (!wanted.isEmpty() && lock.tryLock(0) && !Answers(wanted) && Listen(wanted, &why))
            fileSocket_ = wanted;
    }
    // The nearest folder that exists: the file's, once it is made.
    QString folder = QFileInfo(FromNativePath(*profile_)).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).path())
        folder = QFileInfo(folder).path();
    if (watcher_->directories() != QStringList{folder}) {
        if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
        watcher_->addPath(folder);
    }
}

bool TSingleInstance::Listen(const QString& path, QString* why) {
    sockaddr_un address{};
    if (!AddressOf(path, address)) {
        *why = QStringLiteral("the path is too long for a socket");
        return false;
    }
    ::unlink(address.sun_path);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // Only the user may connect: the mode is set before listen(), so no connection can
    // come while the socket is open to others.
    if (fd.get() < 0 ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd.get(), 16) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(address.sun_path);
        return false;
    }
    const int listenFd = fd.release();
    auto* accept = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(accept, &QSocketNotifier::activated, this, [this, listenFd] { Accept(listenFd); });
    listening_.push_back({path, listenFd, accept});
    return true;
}

void TSingleInstance::StopListening(const QString& path) {
    for (auto it = listening_.begin(); it != listening_.end(); ++it) {
        if (it->path != path) continue;
        delete it->accept;
        ::close(it->fd);
        ::unlink(QFile::encodeName(path).constData());
        listening_.erase(it);
        return;
    }
}

void TSingleInstance::Accept(int listenFd) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN: none waiting
        }
        Serve(fd);
    }
}

void TSingleInstance::Serve(int fd) {
    // The peer is the notifier: it closes the socket when it goes, after the answer, after
    // a bad frame, or when no whole request came in time.
    QPointer<Peer> peer = new Peer(fd, this);
    QTimer::singleShot(kServeTimeoutMs, peer, [peer] { peer->Close(); });
    const auto read = [this, peer] {
        if (!peer || peer->served || peer->Fd() < 0)
            return;
        for (;;) {
            char chunk[4096];
            const ssize_t n = ::recv(peer->Fd(), chunk, sizeof chunk, 0);
            if (n > 0) {
                peer->buffer.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || errno != EAGAIN) {
                peer->Close(); // the later start has gone
                return;
            }
            break;
        }
        bool bad = false;
        const auto payload = TakeFrame(peer->buffer, bad);
        if (bad) {
            peer->Close();
            return;
        }
        if (!payload)
            return;
        peer->served = true;
        peer->setEnabled(false);
        const auto request = DecodeRequest(*payload);
        if (request) {
            if (const auto keeper = keepers_.find(request->name); keeper != keepers_.end()) {
                const QByteArray rest = std::exchange(peer->buffer, {});
                keeper->second(peer->Release(), rest);
                return;
            }
        }
        const InstanceReply reply =
            request ? Dispatch(*request)
                    : InstanceReply{kUnknownRequestStatus,
                                    QString::fromUtf8(InMessageLanguage(
                                        "mizuka: the running copy cannot read the request "
                                        "(another version of mizuka?)",
                                        "mizuka: 動いている Mizuka が要求を読めません（別のバージョンの "
                                        "mizuka？）"))};
        // A handler may run the event loop; the peer may have been closed meanwhile.
        const bool delivered =
            peer && peer->Fd() >= 0 &&
            WriteAll(peer->Fd(), Frame(EncodeReply(reply)), QDeadlineTimer(kServeTimeoutMs));
        if (!delivered && reply.undelivered) reply.undelivered();
        if (peer) peer->Close();
    };
    connect(peer, &QSocketNotifier::activated, this, read);
    read();
}

void RaiseWindow(QWidget* window) {
    if (window == nullptr)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void PrintReply(const InstanceReply& reply) {
    if (!reply.message.isEmpty())
        PrintLine(reply.message);
}

} // namespace mizuka
