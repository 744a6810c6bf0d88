#pragma once
// Pastes a list of items into one window, field after field: for each item it takes the
// clipboard with it, lets the programs that watch the clipboard look, sends the paste key,
// and waits until the window's own program has read the item after the key and a margin
// has passed; keys and pauses go between. Before every step the
// same window must still have the focus, or the fill stops at once. Everything waits on
// timers in the event loop, so the clipboard keeps being served while the window reads.
// The clipboard is given back as it was (emptied when the last item was a password).

#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "gui/fill/FillClipboard.h"
#include "gui/fill/FillDesktop.h"

class QTimer;

namespace mizuka {

struct FillAction {
    enum class Kind { Paste, Key, Wait };
    Kind kind = Kind::Key;
    QString text;        // Paste: the item (may be a password)
    bool secret = false; // Paste: marked secret for clipboard managers, never shown
    FillKey key = FillKey::Tab;
    int ms = 0;          // Wait
    int step = 0;        // the sequence's step it comes from (1-based), for messages

    static FillAction Paste(QString text, bool secret = false) {
        return {Kind::Paste, std::move(text), secret, FillKey::Paste, 0, 0};
    }
    static FillAction Press(FillKey key) { return {Kind::Key, {}, false, key, 0, 0}; }
    static FillAction Pause(int ms) { return {Kind::Wait, {}, false, FillKey::Tab, ms, 0}; }
};

class TFiller : public QObject {
    Q_OBJECT

public:
    struct Timing {
        // At least this long after the first read and this long after the last, where
        // reads cannot be told apart (the platform does not say who reads); pasteMargin
        // and pasteSettle below where they can.
        int margin = 150;
        int settle = 40;
        int ceiling = 5000; // a paste the window has not read by then fails
        int afterKey = 5;   // after Tab or Enter, before the next step
        int pollHeld = 15;  // how often held modifiers are looked at again
        int heldCeiling = 3000;
        // Between taking the clipboard and the paste key, where reads cannot be told
        // apart: the looks of programs that watch the clipboard are over by the key.
        int offerSettle = 20;
        int keepDeadline = 1000; // for reading what the clipboard held before
        // Before a password: how long a text field may keep the focus (a busy page
        // moves it late), and how long a focus not known is waited on (its answer may
        // still be coming); how often it is looked at.
        int fieldText = 1500;
        int fieldUnknown = 300;
        int pollField = 15;
        // Where reads are told apart, the step ends on the target's own read after the key,
        // and these are short settles: after that read and after any later one (the page
        // takes the text a moment after reading it: a Tab or a clipboard change sooner
        // loses the paste), and between the offer and the key (another program's look
        // is never taken for the paste).
        int pasteMargin = 10;
        int pasteSettle = 5;
        int pasteOffer = 5;
    };

    explicit TFiller(TFillDesktop* desktop, QObject* parent = nullptr);
    ~TFiller() override;

    void SetTiming(const Timing& timing) { timing_ = timing; }
    const Timing& GetTiming() const { return timing_; }

    // Starts filling `target`, which must have the focus now. Gives the reason when it
    // cannot start (no window, one of Mizuka's own, the desktop or a panel); then
    // nothing has happened and Finished is not sent.
    QString Start(WindowId target, std::vector<FillAction> actions);
    bool Running() const { return running_; }
    // Why a fill does not start while another runs.
    static QString BusyText() { return QStringLiteral("ほかの入力手順を実行中です"); }
    // Stops at once, giving the clipboard back as it was.
    void Abort(const QString& reason);

    // Called by the clipboard when a program reads the item of step `serial`.
    void ItemRead(int serial, ItemReader reader);
    // Whether the clipboard as it was could not be read before the fill (its owner did not
    // answer), so that nothing was given back.
    bool NothingKept() const { return nothingKept_; }

signals:
    // At the end of a started fill: `reason` is empty when every step was done.
    void Finished(const QString& reason);

private:
    void Next();
    void SendPaste();
    bool FieldTakesSecret();
    void StepDone();
    void PasteTimedOut();
    void After(int ms, void (TFiller::*then)());
    QString FocusFault();
    void GiveBackClipboard(bool emptyIt);
    void Finish(const QString& reason);

    TFillDesktop* desktop_;
    Timing timing_;
    QTimer* timer_;
    void (TFiller::*then_)() = nullptr;
    bool running_ = false;
    std::vector<FillAction> actions_;
    std::size_t index_ = 0;
    WindowId target_ = 0;
    QString title_;
    bool terminal_ = false;
    TFillClipboard* clipboard_ = nullptr;
    bool nothingKept_ = false;
    int serial_ = 0;
    bool pasting_ = false; // an item is on the clipboard and its step is not over
    bool keySent_ = false; // and its paste key was sent
    int reads_ = 0;        // the target's reads since the key
    int readsPerPaste_ = 1;
    bool read_ = false;
    QElapsedTimer firstRead_;
    QElapsedTimer held_;
    QElapsedTimer fieldWait_;
    bool lastWasSecret_ = false;
    int clipboardTries_ = 0;
};

} // namespace mizuka
