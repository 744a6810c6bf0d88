#pragma once
// Native messaging, as browsers speak it to the programs they start: each message is a
// 32-bit length in native byte order and that many bytes of UTF-8 JSON, one object, at
// most a mebibyte either way. The reader takes bytes as they come (a frame may arrive in
// pieces); the writer writes whole frames.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace mizuka {

inline constexpr std::uint32_t MaxMessageBytes = 1u << 20;

// Frames out of a stream of bytes. A declared length over MaxMessageBytes is refused as
// soon as its four bytes are in, so nothing of that size is ever held.
class TFrameBuffer {
public:
    enum class Status {
        Frame,   // `payload` holds the next message's bytes
        More,    // no whole frame yet
        TooLong, // the next frame declares more than MaxMessageBytes: the stream is lost
    };

    void Feed(const char* bytes, std::size_t size);
    Status Take(QByteArray& payload);
    // Bytes of an unfinished frame are held (at the end of the stream: it was cut short).
    bool Partial() const { return !held_.isEmpty(); }
    std::uint32_t DeclaredLength() const { return declared_; }

private:
    QByteArray held_;
    std::uint32_t declared_ = 0;
};

// Reads what the descriptor has now into the buffer: one read, repeated after EINTR.
enum class ReadResult { Read, End, Again, Failed };
ReadResult ReadInto(int fd, TFrameBuffer& buffer);

// The message of a frame's bytes: a JSON object, or nothing with `error` saying why (not
// UTF-8, not JSON, not an object), in the host's words.
std::optional<QJsonObject> ParseMessage(const QByteArray& payload, QString& error);

// The frame of a message; nothing when its JSON is over MaxMessageBytes.
std::optional<QByteArray> FrameOf(const QJsonObject& message);

// Writes all of `frame`, through partial writes, EINTR and a descriptor that is not ready
// (it waits for it). False when the descriptor fails (the reader has gone).
bool WriteAll(int fd, const QByteArray& frame);

} // namespace mizuka
