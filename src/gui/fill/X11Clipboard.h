#pragma once
// The fill's clipboard on X11 (X11Clipboard.cpp says how it works): the class, shared by
// its serving half (X11Clipboard.cpp) and its reading of what the clipboard held
// (X11ClipboardKeep.cpp). Private to the fill.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QClipboard>
#include <QObject>

#include <xcb/xcb.h>

#include "gui/fill/FillClipboard.h"

namespace mizuka::x11clipboard {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// One format of a selection's content: its target, and the type and format its bytes
// were given with.
struct Format {
    xcb_atom_t target = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t unit = 8;
    QByteArray bytes;
};
using Content = std::vector<Format>;

enum Sel { ClipboardSel, PrimarySel };

class TX11Clipboard : public TFillClipboard {
public:
    explicit TX11Clipboard(xcb_connection_t* c);

    ~TX11Clipboard() override;
    Kept Keep(bool primary, int deadlineMs) override;

    bool Offer(int serial, const QString& text, bool secret, bool primary,
               WindowId target) override;
    bool Offered() override { return offered_; }
    bool TellsReaders() const override { return true; }

    void GiveBack(bool empty) override;

    // The read of one of our items, reported on the window thread.
    void Report(int serial, ItemReader reader);

private:
    struct Owned {
        bool active = false;
        Content content;
        int serial = 0; // the fill's item, 0 for content given back
        uint32_t targetClient = 0;
        xcb_timestamp_t since = XCB_CURRENT_TIME; // when we took the selection
    };
    struct Outgoing { // a large answer sent in pieces
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        uint8_t unit;
        QByteArray bytes;
        qsizetype sent = 0;
    };

    // A server time for taking a selection: a property change on our own window comes back
    // with one.
    xcb_timestamp_t ServerTime();

    Kept ReadSelection(Sel s, Clock::time_point deadline, Content* out);
    Kept FromToolkit(QClipboard::Mode mode, Content* out);

    // Asks the owner of `selection` for `target` into our property and waits for it, in
    // pieces where it sends them so; false when it did not answer before the deadline.
    bool Convert(xcb_atom_t selection, xcb_atom_t target, Clock::time_point deadline, Format* out);

    bool TakeProperty(Format* out);

    // The serving thread: answers requests for what we own and passes on the events that
    // Keep and ServerTime wait for.
    void Serve();

    void Property(const xcb_property_notify_event_t& p);
    void Answer(const xcb_selection_request_event_t& r);

    void Send(xcb_window_t requestor, xcb_atom_t property, const Format& f);
    xcb_connection_t* c_;
    uint32_t mask_ = 0;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_, targets_, multiple_, timestamp_, utf8_, text_, plainUtf8_, plain_, incr_,
        kdeHint_, copyqHidden_, property_, timeAtom_, quit_, saveTargets_, delete_;
    qsizetype chunk_ = 65536;
    std::thread thread_;
    QObject alive_; // lives on the window thread: reads are reported there

    // Shared with the serving thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    Owned owned_[2];
    std::vector<Outgoing> outgoing_; // the serving thread's alone
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    unsigned timeSerial_ = 0;
    bool notified_ = false;
    xcb_atom_t awaiting_ = XCB_NONE;
    xcb_atom_t notifiedProperty_ = XCB_NONE;
    std::deque<xcb_timestamp_t> incoming_;

    // The window thread's alone.
    std::optional<Content> kept_[2];
    bool keptPrimary_ = false;
    bool offered_ = false;
};

} // namespace mizuka::x11clipboard
