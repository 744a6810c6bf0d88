#pragma once
// The clipboard as a fill uses it: what it held is kept and given back exactly, each item
// is offered for one paste, and every read of an item is reported with who read it, so
// that a step ends on the paste itself and not on a clipboard manager's or a browser's
// early look.

#include <functional>
#include <memory>

#include <QString>

#include "gui/fill/FillDesktop.h"

namespace mizuka {

// Who read an item: the program that owns the target window, another program (a
// clipboard manager), or not known (the platform does not say).
enum class ItemReader { Target, Other, Unknown };

class TFillClipboard {
public:
    virtual ~TFillClipboard() = default;

    enum class Kept { Saved, Empty, NoAnswer };
    // Keeps what the clipboard (with `primary`, the primary selection too) holds now, every
    // format with its bytes, asking its owner for at most `deadlineMs` in all; NoAnswer
    // when the owner did not answer in time (then nothing is kept). Never blocks for long.
    virtual Kept Keep(bool primary, int deadlineMs) = 0;
    // Makes `text` the clipboard's content (with `primary`, the primary selection's too)
    // for one paste into `target`. Every item is marked so that clipboard managers that
    // honour the marks keep none of them (application/x-copyq-hidden); `secret` also marks
    // it as a password (x-kde-passwordManagerHint). Each read is reported through Read
    // with `serial`. False when it cannot be offered at all.
    virtual bool Offer(int serial, const QString& text, bool secret, bool primary,
                       WindowId target) = 0;
    // Whether the item of the last Offer really is the clipboard's content now (X11
    // refuses an owner older than the last one; a compositor may ignore a program without
    // the focus).
    virtual bool Offered() = 0;
    // Gives back what Keep kept, formats and bytes as they were, or empties the clipboard
    // with `empty`; forgets what was kept.
    virtual void GiveBack(bool empty) = 0;

    // Whether each read says who reads (the target's program or another one).
    virtual bool TellsReaders() const { return false; }

    // Called for each read of the item offered with `serial`.
    std::function<void(int serial, ItemReader reader)> Read;
};

// Over the toolkit's clipboard: reads are reported as Unknown.
std::unique_ptr<TFillClipboard> MakeToolkitClipboard();
// On a connection of its own to the X display `displayName` (nullptr: $DISPLAY); nullptr
// when it cannot connect.
std::unique_ptr<TFillClipboard> MakeX11Clipboard(const char* displayName);

} // namespace mizuka
