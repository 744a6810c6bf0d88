#pragma once
// Whether the user acts while a fill runs: a key pressed or a mouse button pressed anywhere
// on the desktop, other than the keys the fill itself sends. On X11 through the raw events
// of the XInput 2 extension on the root window, read on a connection of its own that is
// open only while a fill runs (UserInput.cpp says why).

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

class QSocketNotifier;
struct _XDisplay; // Xlib's Display

namespace mizuka {

// A key the fill is about to send: its X keycode, pressed or let go.
struct KeyEvent {
    unsigned keycode = 0;
    bool press = true;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Which of the keys seen are the fill's own: they come in the order they were announced.
// A key that never shows within MaxWait is dropped, so that the user's same key later
// is not taken for it. Kept apart from the X connection so that the rule can be read alone.
class TOwnKeys {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds MaxWait{1000};

    void Expect(const std::vector<KeyEvent>& keys, Clock::time_point now);
    // True when the key seen is the next one announced (and takes it off the queue).
    bool Own(KeyEvent seen, Clock::time_point now);
    void Clear() { queue_.clear(); }

private:
    struct Expected {
        KeyEvent key;
        Clock::time_point until;
    };
    std::deque<Expected> queue_;
};

class TUserInput : public QObject {
    Q_OBJECT

public:
    // nullptr where the application does not run on X11 or the server lacks XInput 2.2.
    static std::unique_ptr<TUserInput> MakeX11();
    ~TUserInput() override;

    // Watches from Start to Stop only; nothing is read or selected otherwise.
    void Start();
    void Stop();
    bool Watching() const { return display_ != nullptr; }
    // The keys the fill sends next through XTest, in order: they are not the user's. Call
    // it before sending them, while watching (Start forgets what was announced before).
    void ExpectOwn(const std::vector<KeyEvent>& keys);

signals:
    // Each key press that is not the fill's own and each mouse button press, with a
    // short description for the message that stops the fill. Releases are not acts.
    void UserActed(const QString& what);

private:
    explicit TUserInput(QByteArray displayName);
    void ReadEvents();

    QByteArray displayName_;
    ::_XDisplay* display_ = nullptr;
    int opcode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    TOwnKeys own_;
};

} // namespace mizuka
