#pragma once
// The host's line to the running Mizuka of the same profile: it says that the browser
// extension is connected, so that Mizuka hands its fill (--fill, the fill shortcut) to the
// extension while a browser window has the focus, and it passes each hand-over on.

#include <functional>

#include <QObject>

#include "core/ProfileLocation.h"

namespace mizuka {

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
};

} // namespace mizuka
