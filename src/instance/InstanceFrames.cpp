#include "instance/InstanceFrames.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>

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

// Reads the fields the stream writes, itself: every declared length is checked against
// what the payload still holds before anything is made of that size (the stream's own
// operators reserve what a count declares, gigabytes from a few bytes).
class TPayloadReader {
public:
    explicit TPayloadReader(const QByteArray& payload) : p_(payload) {}

    bool AtEnd() const { return pos_ == p_.size(); }

    bool Number(quint32& value) {
        if (p_.size() - pos_ < 4) return false;
        const auto* b = reinterpret_cast<const uchar*>(p_.constData() + pos_);
        value = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
        pos_ += 4;
        return true;
    }

    // A byte count (all ones for a null text), then UTF-16 in big-endian order.
    bool Text(QString& text) {
        quint32 bytes = 0;
        if (!Number(bytes)) return false;
        if (bytes == 0xFFFFFFFF) {
            text = QString();
            return true;
        }
        if (bytes % 2 != 0 || bytes > quint64(p_.size() - pos_)) return false;
        text.resize(qsizetype(bytes / 2));
        const auto* b = reinterpret_cast<const uchar*>(p_.constData() + pos_);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(b[2 * i] << 8 | b[2 * i + 1]));
        pos_ += qsizetype(bytes);
        return true;
    }

    // A count, then that many texts; each text takes at least its four bytes of count.
    bool Texts(QStringList& texts) {
        quint32 count = 0;
        if (!Number(count) || count > quint64(p_.size() - pos_) / 4) return false;
        texts.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i)
            if (!Text(texts.emplace_back())) return false;
        return true;
    }

private:
    const QByteArray& p_;
    qsizetype pos_ = 0;
};

} // namespace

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
    TPayloadReader in(payload);
    quint32 version = 0;
    InstanceRequest request;
    if (!in.Number(version) || version != kProtocolVersion || !in.Text(request.name) ||
        !in.Texts(request.arguments) || !in.AtEnd())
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
    TPayloadReader in(payload);
    quint32 status = 0;
    InstanceReply reply;
    if (!in.Number(status) || !in.Text(reply.message))
        return std::nullopt;
    reply.status = qint32(status);
    return reply;
}

} // namespace mizuka
