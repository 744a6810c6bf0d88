#include "SingleInstance.h"

#include <cstdio>
#include <memory>

#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include "Exception.h"
#include "GuiText.h"

namespace mizuka {

namespace {

// A frame is a 32-bit big-endian byte count followed by a QDataStream (Qt 6.0 format) of a
// request (quint32 version, QString name, QStringList arguments) or of a reply (qint32
// status, QString message). The version lets a later program refuse a request it cannot
// read instead of misreading it.
constexpr quint32 kProtocolVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// Far above any request; only the user's own programs can connect at all.
constexpr quint32 kMaxFrame = 1 << 20;
// A connection that sends no whole request in this time is dropped.
constexpr int kServeTimeoutMs = 5000;

QByteArray Frame(const QByteArray& payload) {
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(payload.size());
    return frame + payload;
}

// The payload of the first whole frame in `buffer`, removed from it; nothing while the
// frame is incomplete. `bad` is set for a frame that can never be whole.
std::optional<QByteArray> TakeFrame(QByteArray& buffer, bool& bad) {
    if (buffer.size() < 4)
        return std::nullopt;
    QDataStream in(buffer);
    quint32 size = 0;
    in >> size;
    if (size > kMaxFrame) {
        bad = true;
        return std::nullopt;
    }
    if (quint32(buffer.size() - 4) < size)
        return std::nullopt;
    QByteArray payload = buffer.mid(4, qsizetype(size));
    buffer.remove(0, 4 + qsizetype(size));
    return payload;
}

QByteArray EncodeRequest(const InstanceRequest& request) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kProtocolVersion << request.name << request.arguments;
    return payload;
}

std::optional<InstanceRequest> DecodeRequest(const QByteArray& payload) {
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint32 version = 0;
    InstanceRequest request;
    in >> version >> request.name >> request.arguments;
    if (in.status() != QDataStream::Ok || version != kProtocolVersion || !in.atEnd())
        return std::nullopt;
    return request;
}

QByteArray EncodeReply(const InstanceReply& reply) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << qint32(reply.status) << reply.message;
    return payload;
}

std::optional<InstanceReply> DecodeReply(const QByteArray& payload) {
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    qint32 status = 0;
    InstanceReply reply;
    in >> status >> reply.message;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    reply.status = status;
    return reply;
}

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
    return {1, QStringLiteral("mizuka: a copy is already running on this profile (%1), but it "
                              "does not answer")
                   .arg(path)};
}

} // namespace

QString CanonicalProfilePath(const QString& profileFile) {
    QString path = QDir::cleanPath(QFileInfo(profileFile).absoluteFilePath());
    QString rest;
    // Up to the nearest part that exists ("/" at the latest), which is resolved.
    for (;;) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty())
            return rest.isEmpty() ? resolved : QDir::cleanPath(resolved + QLatin1Char('/') + rest);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return path;
        const QString name = path.mid(slash + 1);
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
}

QString InstanceSocketPath(const std::string& profileFile) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QByteArray canonical =
        QFile::encodeName(CanonicalProfilePath(QFile::decodeName(QByteArray::fromStdString(profileFile))));
    const QByteArray hash =
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/mizuka-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

TSingleInstance::TSingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {}

TSingleInstance::~TSingleInstance() {
    // close() removes the socket file, so the next start need not clear it.
    if (server_ != nullptr)
        server_->close();
}

bool TSingleInstance::IsListening() const { return server_ != nullptr && server_->isListening(); }

void TSingleInstance::SetHandler(const QString& name, Handler handler) {
    handlers_[name] = std::move(handler);
}

InstanceReply TSingleInstance::Dispatch(const InstanceRequest& request) const {
    const auto found = handlers_.find(request.name);
    if (found == handlers_.end())
        return {kUnknownRequestStatus,
                QStringLiteral("mizuka: the running copy does not know the request \"%1\"")
                    .arg(request.name)};
    try {
        return found->second(request.arguments);
    } catch (const Exception& e) {
        return {1, QStringLiteral("mizuka: ") + FromCp932(e.Message())};
    }
}

std::optional<InstanceReply> TSingleInstance::HandOverOrListen(const InstanceRequest& request,
                                                               std::chrono::milliseconds timeout) {
    if (path_.isEmpty() || IsListening())
        return std::nullopt;
    const QDeadlineTimer deadline(timeout);
    // Two starts at once must not both clear a socket and listen: one of them would be
    // unreachable. The lock is the QLockFile's own; it is taken over when its holder died.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(int(std::min<qint64>(deadline.remainingTime(), 5000)));

    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path_);
    if (socket->waitForConnected(int(deadline.remainingTime()))) {
        if (locked)
            lock.unlock();
        socket->write(Frame(EncodeRequest(request)));
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(int(deadline.remainingTime())))
            ;
        QByteArray buffer;
        bool bad = false;
        for (;;) {
            if (const auto payload = TakeFrame(buffer, bad)) {
                if (const auto reply = DecodeReply(*payload))
                    return reply;
                return NoAnswer(path_);
            }
            if (bad || deadline.hasExpired() ||
                (!socket->waitForReadyRead(int(deadline.remainingTime())) &&
                 socket->bytesAvailable() == 0))
                return NoAnswer(path_);
            buffer += socket->readAll();
        }
    }
    const QLocalSocket::LocalSocketError error = socket->error();
    if (error == QLocalSocket::SocketTimeoutError)
        return NoAnswer(path_);
    // Nobody listens: either there is no socket, or a copy that ended without closing it
    // (a crash, a kill) left it behind. Either way this copy takes the name.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    if (!server_->listen(path_)) {
        PrintLine(QStringLiteral("mizuka: cannot listen on %1 (%2); a second start on this "
                                 "profile will start a second copy")
                      .arg(path_, server_->errorString()));
        delete server_;
        server_ = nullptr;
    }
    return std::nullopt;
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection())
        Serve(socket);
}

void TSingleInstance::Serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kServeTimeoutMs, socket, [socket] { socket->abort(); });
    auto buffer = std::make_shared<QByteArray>();
    auto served = std::make_shared<bool>(false);
    const auto read = [this, socket, buffer, served] {
        if (*served)
            return;
        *buffer += socket->readAll();
        bool bad = false;
        const auto payload = TakeFrame(*buffer, bad);
        if (bad) {
            socket->abort();
            return;
        }
        if (!payload)
            return;
        *served = true;
        const auto request = DecodeRequest(*payload);
        const InstanceReply reply =
            request ? Dispatch(*request)
                    : InstanceReply{kUnknownRequestStatus,
                                    QStringLiteral("mizuka: the running copy cannot read the "
                                                   "request (another version of mizuka?)")};
        socket->write(Frame(EncodeReply(reply)));
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0)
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
