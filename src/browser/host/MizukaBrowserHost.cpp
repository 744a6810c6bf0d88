// mizuka-browser-host: the program the browser starts for the Mizuka extension. It speaks
// native messaging on stdin and stdout (docs/BROWSER.md), reads the profile and the
// password file of the mizuka beside it, and ends when the browser closes stdin. No
// window, and nothing on stdout but frames: a diagnostic goes to stderr and never holds
// a value. The browser's arguments (the extension's origin) change nothing.

#include <chrono>
#include <csignal>
#include <cstdio>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "browser/HostSession.h"
#include "browser/MizukaLink.h"
#include "browser/NativeMessaging.h"
#include "browser/StartRelay.h"
#include "core/FileNames.h"
#include "core/ProfileLocation.h"

using namespace mizuka;

namespace {

// How long the extension has to say whether it took a fill Mizuka handed over.
constexpr std::chrono::milliseconds StartAnswerTime{1500};

void Diagnose(const char* what) {
    std::fprintf(stderr, "mizuka-browser-host: %s\n", what);
}

// Where the mizuka beside this program keeps its profile: the same rule, for that path,
// so that a portable copy's host reads the copy's profile and an installed one the
// user's.
ProfileLocation MizukaLocation() {
    const NativePath mizuka = Join(ExtractFilePath(ExecutablePath()), "mizuka");
    return LocateProfile(ProcessLocationInputs(mizuka));
}

} // namespace

int main(int argc, char** argv) {
    // A browser that has gone is seen as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const ProfileLocation where = MizukaLocation();

    const auto send = [](const QJsonObject& message) {
        std::optional<QByteArray> frame = FrameOf(message);
        if (!frame)
            frame = FrameOf(THostSession::Error(message.value(QLatin1String("id")),
                                                QStringLiteral("返事が 1 MiB を超えるため送れません")));
        if (!WriteAll(STDOUT_FILENO, *frame)) {
            Diagnose("stdout is closed");
            QCoreApplication::exit(0);
        }
    };
    TStartRelay relay(send, StartAnswerTime);
    TMizukaLink link(where, [&relay](std::function<void(bool)> answer) { relay.Start(std::move(answer)); });
    THostSession session(where, THostSession::DefaultRules(),
                         {[&link] { link.Announce(); },
                          [&relay](const QString& id, bool taken) { relay.Started(id, taken); }});

    TFrameBuffer buffer;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        // The notifier said there is something: one read does not block.
        switch (ReadInto(STDIN_FILENO, buffer)) {
        case ReadResult::Read:
        case ReadResult::Again:
            break;
        case ReadResult::End:
            if (buffer.Partial()) Diagnose("stdin closed in the middle of a message");
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        case ReadResult::Failed:
            Diagnose("stdin cannot be read");
            input.setEnabled(false);
            QCoreApplication::exit(1);
            return;
        }
        QByteArray payload;
        for (;;) {
            const TFrameBuffer::Status status = buffer.Take(payload);
            if (status == TFrameBuffer::Status::More) return;
            if (status == TFrameBuffer::Status::TooLong) {
                // The rest of the stream cannot be told from the message: the host ends.
                send(THostSession::Error(QJsonValue(),
                                         QStringLiteral("メッセージが 1 MiB を超えています（%1 バイト）")
                                             .arg(buffer.DeclaredLength())));
                Diagnose("a message over 1 MiB was refused");
                input.setEnabled(false);
                QCoreApplication::exit(1);
                return;
            }
            QString error;
            const std::optional<QJsonObject> message = ParseMessage(payload, error);
            if (!message) {
                send(THostSession::Error(QJsonValue(), error));
                continue;
            }
            if (const std::optional<QJsonObject> reply = session.Answer(*message)) send(*reply);
        }
    });
    return app.exec();
}
