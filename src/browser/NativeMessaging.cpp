#include "browser/NativeMessaging.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace mizuka {

namespace {

constexpr std::size_t HeaderBytes = sizeof(std::uint32_t);
// One read takes at most this much: a refused length has then held at most this.
constexpr std::size_t ReadPiece = 64 * 1024;

} // namespace

void TFrameBuffer::Feed(const char* bytes, std::size_t size) {
    held_.append(bytes, qsizetype(size));
}

TFrameBuffer::Status TFrameBuffer::Take(QByteArray& payload) {
    if (std::size_t(held_.size()) < HeaderBytes) return Status::More;
    std::uint32_t length = 0;
    std::memcpy(&length, held_.constData(), HeaderBytes); // native byte order
    declared_ = length;
    if (length > MaxMessageBytes) return Status::TooLong;
    if (std::size_t(held_.size()) < HeaderBytes + length) {
        held_.reserve(qsizetype(HeaderBytes + length));
        return Status::More;
    }
    payload = held_.mid(HeaderBytes, length);
    held_.remove(0, qsizetype(HeaderBytes + length));
    if (held_.isEmpty()) held_.squeeze();
    return Status::Frame;
}

ReadResult ReadInto(int fd, TFrameBuffer& buffer) {
    char piece[ReadPiece];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n > 0) {
            buffer.Feed(piece, std::size_t(n));
            return ReadResult::Read;
        }
        if (n == 0) return ReadResult::End;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::Again;
        return ReadResult::Failed;
    }
}

std::optional<QJsonObject> ParseMessage(const QByteArray& payload, QString& error) {
    // The parser would take some broken UTF-8 for replacement characters: checked first.
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8.decode(payload); // decoded on the conversion
    if (utf8.hasError()) {
        error = QStringLiteral("メッセージが UTF-8 ではありません");
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // The parser takes only an object or an array; a lone value (42, "x") is JSON too.
        if (QJsonDocument::fromJson('[' + payload + ']').array().size() == 1) {
            error = QStringLiteral("メッセージが JSON のオブジェクトではありません");
            return std::nullopt;
        }
        error = QStringLiteral("メッセージが JSON ではありません（%1 文字目: %2）")
                    .arg(parse.offset)
                    .arg(parse.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("メッセージが JSON のオブジェクトではありません");
        return std::nullopt;
    }
    return doc.object();
}

std::optional<QByteArray> FrameOf(const QJsonObject& message) {
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (std::size_t(json.size()) > MaxMessageBytes) return std::nullopt;
    const std::uint32_t length = std::uint32_t(json.size());
    QByteArray frame(qsizetype(HeaderBytes), Qt::Uninitialized);
    std::memcpy(frame.data(), &length, HeaderBytes);
    frame += json;
    return frame;
}

bool WriteAll(int fd, const QByteArray& frame) {
    const char* at = frame.constData();
    std::size_t left = std::size_t(frame.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n > 0) {
            at += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace mizuka
