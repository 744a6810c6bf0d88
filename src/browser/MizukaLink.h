#pragma once
// The host's line to the running Mizuka of the same profile: it says that the browser
// extension is connected, so that Mizuka hands its fill (--fill, the fill shortcut) to the
// extension while a browser window has the focus, and it passes each hand-over on.
//
// The line is a connection to the profile's single-instance socket that stays open
// (instance/BrowserLinks.h has its messages). While no Mizuka runs, or one that does not
// know the line, it is tried again every few seconds: a Mizuka started later is found
// without a busy loop.

#include <functional>
#include <memory>

#include <QObject>

#include "core/ProfileLocation.h"

class QTimer;

namespace mizuka {

class TLinkSocket;

class TMizukaLink : public QObject {
    Q_OBJECT

public:
    // `start` is called for each fill Mizuka hands over; it answers with whether the
    // browser took it (a browser window had the focus and the fill began).
    using Start = std::function<void(std::function<void(bool taken)> answer)>;
    TMizukaLink(const ProfileLocation& where, Start start, QObject* parent = nullptr);
    ~TMizukaLink() override;

    // Tells Mizuka the extension is there; again whenever Mizuka starts later.
    void Announce();

    // Whether a running Mizuka has taken the line now.
    bool IsLinked() const { return linked_; }
    // How long after a failed try the next one is made.
    static constexpr int RetryMs = 2000;
    // Seam for tests: a shorter pause between tries.
    void SetRetryForTesting(int ms);

signals:
    void LinkedChanged(bool linked);

private:
    void TryNow();
    void Received(const QByteArray& payload);
    void Lost();

    ProfileLocation where_;
    Start start_;
    QTimer* retry_;
    QTimer* acceptWait_;
    std::unique_ptr<TLinkSocket> link_;
    bool announced_ = false;
    bool linked_ = false;
};

} // namespace mizuka
