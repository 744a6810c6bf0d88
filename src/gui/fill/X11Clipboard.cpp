// The fill's clipboard on X11, on a connection of its own served by a thread of its own:
// the requests of other programs are answered at once, whatever the window thread is
// doing, and each one says which program asks (the requestor window's client), so that a
// paste into the target is told from a clipboard manager's read. An item of a fill is given
// only to the program of the window it is meant for. The clipboard as it was is read with a
// deadline and given back with the same formats and bytes.

#include "gui/fill/X11Clipboard.h"

#include <cstring>
#include <system_error>

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace mizuka {

namespace x11clipboard {

TX11Clipboard::TX11Clipboard(xcb_connection_t* c) : c_(c) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    mask_ = setup->resource_id_mask;
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "MULTIPLE",
                           "TIMESTAMP",
                           "UTF8_STRING",
                           "TEXT",
                           "text/plain;charset=utf-8",
                           "text/plain",
                           "INCR",
                           "x-kde-passwordManagerHint",
                           "application/x-copyq-hidden",
                           "_MIZUKA_SELECTION",
                           "_MIZUKA_TIME",
                           "_MIZUKA_QUIT",
                           "SAVE_TARGETS",
                           "DELETE"};
    xcb_atom_t* atoms[] = {&clipboard_, &targets_, &multiple_,    &timestamp_,
                           &utf8_,      &text_,    &plainUtf8_,   &plain_,
                           &incr_,      &kdeHint_, &copyqHidden_, &property_,
                           &timeAtom_,  &quit_,    &saveTargets_, &delete_};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c_, 0, uint16_t(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        Reply<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(c_, cookies[i], nullptr)};
        *atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // A piece of a large content goes in one request, with room for the header.
    chunk_ = std::max<uint32_t>(4096, xcb_get_maximum_request_length(c_) * 4 - 1024);
    xcb_flush(c_);
    thread_ = std::thread([this] { Serve(); });
}

TX11Clipboard::~TX11Clipboard() {
    // Wakes the serving thread with a message to the window it waits on.
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window_;
    e.type = quit_;
    xcb_send_event(c_, 0, window_, 0, reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
    thread_.join();
    xcb_disconnect(c_);
}

bool TX11Clipboard::Offer(int serial, const QString& text, bool secret, bool primary,
                          WindowId target) {
    const QByteArray utf8 = text.toUtf8();
    Content item;
    for (const xcb_atom_t t : {utf8_, plainUtf8_, text_, plain_})
        item.push_back({t, t == text_ ? utf8_ : t, 8, utf8});
    // Latin-1 text also as STRING, for old programs; other text has no such form.
    bool latin1 = true;
    for (const QChar ch : text)
        latin1 = latin1 && ch.unicode() < 0x100;
    if (latin1) item.push_back({XCB_ATOM_STRING, XCB_ATOM_STRING, 8, text.toLatin1()});
    item.push_back({copyqHidden_, copyqHidden_, 8, QByteArrayLiteral("1")});
    if (secret) item.push_back({kdeHint_, kdeHint_, 8, QByteArrayLiteral("secret")});
    const xcb_timestamp_t time = ServerTime();
    {
        std::lock_guard lock(mutex_);
        for (int s = 0; s < 2; ++s) {
            if (s == PrimarySel && !primary) continue;
            Owned& o = owned_[s];
            o.content = item;
            o.serial = serial;
            o.targetClient = uint32_t(target) & ~mask_;
            o.active = true;
            o.since = time;
        }
    }
    offered_ = true;
    for (int s = 0; s < 2; ++s) {
        if (s == PrimarySel && !primary) continue;
        const xcb_atom_t selection = s == ClipboardSel ? clipboard_ : xcb_atom_t(XCB_ATOM_PRIMARY);
        xcb_set_selection_owner(c_, window_, selection, time);
        Reply<xcb_get_selection_owner_reply_t> r{
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr)};
        offered_ = offered_ && r && r->owner == window_;
    }
    return true;
}

void TX11Clipboard::GiveBack(bool empty) {
    const xcb_timestamp_t time = ServerTime();
    for (int s = 0; s < 2; ++s) {
        if (s == PrimarySel && !keptPrimary_) continue;
        const xcb_atom_t selection = s == ClipboardSel ? clipboard_ : xcb_atom_t(XCB_ATOM_PRIMARY);
        std::optional<Content> kept = std::move(kept_[s]);
        kept_[s].reset();
        bool ours;
        {
            std::lock_guard lock(mutex_);
            Owned& o = owned_[s];
            o.serial = 0;
            o.targetClient = 0;
            o.active = ours = !empty && kept.has_value();
            o.content = o.active ? std::move(*kept) : Content{};
            o.since = time;
        }
        // Owned by nobody, or by us again with what it held.
        xcb_set_selection_owner(c_, ours ? window_ : XCB_NONE, selection, time);
    }
    keptPrimary_ = false;
    xcb_flush(c_);
}

void TX11Clipboard::Report(int serial, ItemReader reader) {
    if (Read) Read(serial, reader);
}

xcb_timestamp_t TX11Clipboard::ServerTime() {
    std::unique_lock lock(mutex_);
    const unsigned seen = timeSerial_;
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, timeAtom_, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c_);
    if (!changed_.wait_for(lock, std::chrono::seconds(1), [&] { return timeSerial_ != seen; }))
        return XCB_CURRENT_TIME;
    return time_;
}

void TX11Clipboard::Serve() {
    for (;;) {
        Reply<xcb_generic_event_t> e{xcb_wait_for_event(c_)};
        if (!e) return; // the connection is gone
        switch (e->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE:
            if (reinterpret_cast<xcb_client_message_event_t*>(e.get())->type == quit_) return;
            break;
        case XCB_SELECTION_REQUEST:
            Answer(*reinterpret_cast<xcb_selection_request_event_t*>(e.get()));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto* c = reinterpret_cast<xcb_selection_clear_event_t*>(e.get());
            std::lock_guard lock(mutex_);
            Owned& o = owned_[c->selection == clipboard_ ? ClipboardSel : PrimarySel];
            // A clear older than our latest taking is about an earlier one.
            if (c->time != XCB_CURRENT_TIME && o.since != XCB_CURRENT_TIME &&
                int32_t(c->time - o.since) < 0)
                break;
            o.active = false;
            o.content.clear();
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e.get());
            std::lock_guard lock(mutex_);
            // The answer to what Convert asks now, not a late one to an earlier ask.
            if (n->requestor != window_ || n->target != awaiting_) break;
            notified_ = true;
            notifiedProperty_ = n->property;
            changed_.notify_all();
            break;
        }
        case XCB_PROPERTY_NOTIFY:
            Property(*reinterpret_cast<xcb_property_notify_event_t*>(e.get()));
            break;
        }
    }
}

void TX11Clipboard::Property(const xcb_property_notify_event_t& p) {
    if (p.window == window_) {
        std::lock_guard lock(mutex_);
        if (p.atom == timeAtom_) {
            time_ = p.time;
            ++timeSerial_;
            changed_.notify_all();
        } else if (p.atom == property_ && p.state == XCB_PROPERTY_NEW_VALUE) {
            incoming_.push_back(p.time);
            changed_.notify_all();
        }
        return;
    }
    // A requestor took a piece of a large answer: the next one.
    if (p.state != XCB_PROPERTY_DELETE) return;
    for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
        if (it->requestor != p.window || it->property != p.atom) continue;
        const qsizetype n = std::min<qsizetype>(chunk_, it->bytes.size() - it->sent);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type,
                            it->unit, uint32_t(n / (it->unit / 8)),
                            it->bytes.constData() + it->sent);
        it->sent += n;
        if (n == 0) outgoing_.erase(it);
        xcb_flush(c_);
        return;
    }
}

void TX11Clipboard::Answer(const xcb_selection_request_event_t& r) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = XCB_NONE;
    const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
    int serial = 0;
    ItemReader reader = ItemReader::Other;
    bool text = false;
    {
        std::lock_guard lock(mutex_);
        const Sel s = r.selection == clipboard_ ? ClipboardSel : PrimarySel;
        const Owned& o = owned_[s];
        if (o.active && r.owner == window_ &&
            (r.selection == clipboard_ || r.selection == XCB_ATOM_PRIMARY)) {
            serial = o.serial;
            if (o.targetClient != 0 && (r.requestor & ~mask_) == o.targetClient)
                reader = ItemReader::Target;
            const Format* f = nullptr;
            for (const Format& each : o.content)
                if (each.target == r.target) f = &each;
            text = f != nullptr && (f->type == utf8_ || f->type == XCB_ATOM_STRING ||
                                    f->type == plainUtf8_ || f->type == plain_);
            if (r.target == targets_) {
                std::vector<xcb_atom_t> list = {targets_, timestamp_};
                for (const Format& each : o.content)
                    list.push_back(each.target);
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM,
                                    32, uint32_t(list.size()), list.data());
                n.property = property;
            } else if (r.target == timestamp_) {
                const xcb_timestamp_t t = o.since;
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property,
                                    XCB_ATOM_INTEGER, 32, 1, &t);
                n.property = property;
            } else if (f != nullptr && (o.serial == 0 || reader == ItemReader::Target ||
                                        f->target == copyqHidden_ || f->target == kdeHint_)) {
                // A fill's item goes to the target's program only; the marks that
                // tell clipboard managers to keep nothing go to anyone, so that a
                // manager that read an earlier item's text learns to drop it.
                Send(r.requestor, property, *f);
                n.property = property;
            }
        }
    }
    xcb_send_event(c_, 0, r.requestor, 0, reinterpret_cast<const char*>(&n));
    xcb_flush(c_);
    if (serial != 0 && text) {
        QPointer<QObject> alive = &alive_;
        QMetaObject::invokeMethod(
            &alive_,
            [this, alive, serial, reader] {
                if (alive) Report(serial, reader);
            },
            Qt::QueuedConnection);
    }
}

void TX11Clipboard::Send(xcb_window_t requestor, xcb_atom_t property, const Format& f) {
    if (f.bytes.size() <= chunk_) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, f.type, f.unit,
                            uint32_t(f.bytes.size() / (f.unit / 8)), f.bytes.constData());
        return;
    }
    // Too large for one request: announced as INCR, then sent piece by piece as the
    // requestor deletes each one.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &events);
    const uint32_t size = uint32_t(f.bytes.size());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &size);
    outgoing_.push_back({requestor, property, f.type, f.unit, f.bytes, 0});
}

} // namespace x11clipboard

std::unique_ptr<TFillClipboard> MakeX11Clipboard(const char* displayName) {
    xcb_connection_t* c = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    try {
        return std::make_unique<x11clipboard::TX11Clipboard>(c);
    } catch (const std::system_error&) {
        // No thread to serve the selections (the machine's limits): the fill goes on
        // with the toolkit's clipboard.
        xcb_disconnect(c);
        return nullptr;
    }
}

} // namespace mizuka
