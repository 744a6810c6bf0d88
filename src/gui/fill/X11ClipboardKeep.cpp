// What the clipboard held before a fill, read on the fill's own connection with one deadline
// for all its formats: their targets, types and bytes, in pieces (INCR) where the owner
// sends them so; the toolkit's own clipboard and content we gave back are read directly.

#include "gui/fill/X11Clipboard.h"

#include <cstring>

#include <QGuiApplication>
#include <QMimeData>

namespace mizuka::x11clipboard {

TFillClipboard::Kept TX11Clipboard::Keep(bool primary, int deadlineMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    bool any = false, answered = true;
    for (int s = 0; s < 2; ++s) {
        kept_[s].reset();
        if (s == PrimarySel && !primary) continue;
        Content content;
        switch (ReadSelection(Sel(s), deadline, &content)) {
        case Kept::Saved:
            kept_[s] = std::move(content);
            any = true;
            break;
        case Kept::Empty:
            break;
        case Kept::NoAnswer:
            answered = false;
            break;
        }
    }
    if (!answered) {
        kept_[0].reset();
        kept_[1].reset();
        return Kept::NoAnswer;
    }
    keptPrimary_ = primary;
    return any ? Kept::Saved : Kept::Empty;
}

TFillClipboard::Kept TX11Clipboard::ReadSelection(Sel s, Clock::time_point deadline, Content* out) {
    const xcb_atom_t selection = s == ClipboardSel ? clipboard_ : xcb_atom_t(XCB_ATOM_PRIMARY);
    Reply<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr)};
    if (!owner || owner->owner == XCB_NONE) return Kept::Empty;
    if (owner->owner == window_) {
        std::lock_guard lock(mutex_);
        // Our own fill item is never what the clipboard "held"; content given back is.
        if (!owned_[s].active || owned_[s].serial != 0) return Kept::Empty;
        *out = owned_[s].content;
        return out->empty() ? Kept::Empty : Kept::Saved;
    }
    // The toolkit's own clipboard, in this process: asked directly, since the window
    // thread that would answer is the one waiting here.
    const QClipboard::Mode mode = s == ClipboardSel ? QClipboard::Clipboard : QClipboard::Selection;
    if ((mode == QClipboard::Clipboard && QGuiApplication::clipboard()->ownsClipboard()) ||
        (mode == QClipboard::Selection && QGuiApplication::clipboard()->ownsSelection()))
        return FromToolkit(mode, out);
    Format list;
    if (!Convert(selection, targets_, deadline, &list)) return Kept::NoAnswer;
    if (list.type != XCB_ATOM_ATOM || list.unit != 32) return Kept::Empty;
    std::vector<xcb_atom_t> wanted(std::size_t(list.bytes.size() / 4));
    std::memcpy(wanted.data(), list.bytes.constData(), wanted.size() * 4);
    for (const xcb_atom_t t : wanted) {
        if (t == targets_ || t == multiple_ || t == timestamp_ || t == saveTargets_ ||
            t == delete_ || t == XCB_ATOM_NONE)
            continue;
        bool seen = false;
        for (const Format& f : *out)
            seen = seen || f.target == t;
        if (seen) continue;
        Format f;
        if (!Convert(selection, t, deadline, &f)) return Kept::NoAnswer;
        // A target the owner lists but does not give is left out, not kept empty.
        if (f.type == XCB_ATOM_NONE) continue;
        f.target = t;
        out->push_back(std::move(f));
    }
    return out->empty() ? Kept::Empty : Kept::Saved;
}

TFillClipboard::Kept TX11Clipboard::FromToolkit(QClipboard::Mode mode, Content* out) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (data == nullptr) return Kept::Empty;
    for (const QString& format : data->formats()) {
        const QByteArray name =
            format == u"text/plain" ? QByteArray("UTF8_STRING") : format.toUtf8();
        Reply<xcb_intern_atom_reply_t> a{xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.constData()), nullptr)};
        if (!a) continue;
        out->push_back({a->atom, a->atom, 8, data->data(format)});
    }
    return out->empty() ? Kept::Empty : Kept::Saved;
}

bool TX11Clipboard::Convert(xcb_atom_t selection, xcb_atom_t target, Clock::time_point deadline,
                            Format* out) {
    std::unique_lock lock(mutex_);
    notified_ = false;
    awaiting_ = target;
    xcb_delete_property(c_, window_, property_);
    xcb_convert_selection(c_, window_, selection, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    if (!changed_.wait_until(lock, deadline, [&] { return notified_; })) return false;
    awaiting_ = XCB_NONE;
    if (notifiedProperty_ == XCB_NONE) return true; // refused: out->type stays None
    // Only the pieces that come after the first value count.
    incoming_.clear();
    lock.unlock();
    if (!TakeProperty(out)) return false;
    if (out->type != incr_) return true;
    // Pieces: each new value is taken and deleted, until an empty one.
    QByteArray all;
    for (;;) {
        lock.lock();
        if (!changed_.wait_until(lock, deadline, [&] { return !incoming_.empty(); })) return false;
        incoming_.pop_front();
        lock.unlock();
        Format piece;
        if (!TakeProperty(&piece)) return false;
        if (piece.bytes.isEmpty()) {
            out->type = piece.type;
            out->unit = piece.unit;
            out->bytes = all;
            return true;
        }
        all += piece.bytes;
    }
}

bool TX11Clipboard::TakeProperty(Format* out) {
    Reply<xcb_get_property_reply_t> r{xcb_get_property_reply(
        c_,
        xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff / 4),
        nullptr)};
    if (!r) return false;
    out->type = r->type;
    out->unit = r->format == 0 ? 8 : r->format;
    out->bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                            xcb_get_property_value_length(r.get())); // in bytes
    xcb_flush(c_);
    return true;
}

} // namespace mizuka::x11clipboard
