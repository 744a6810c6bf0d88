#include "gui/fill/WaylandClipboard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace mizuka {

struct TWaylandClipboard::Source {
    TWaylandClipboard* owner;
    zwlr_data_control_source_v1* source;
    Formats formats;
    int serial; // 0: not an item (what is given back)
    bool primary;
};

namespace {

// The text of an item under the names programs ask for; the reads of these are the
// pastes. The marks are read by clipboard managers.
const QByteArray TextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};
constexpr int SyncDeadline = 1000;
constexpr int ReadBackDeadline = 1000;
constexpr int WriteDeadline = 5000;

// Runs the event loop (the connection's events and the pipes come through it) until
// `done` or the deadline; user input waits.
bool WaitUntil(const std::function<bool()>& done, qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.setSingleShot(true);
    QEventLoop loop;
    while (!done()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) return false;
        wake.start(int(left));
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

bool NonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Writes `bytes` to a reader's pipe from the event loop and closes it: a reader that
// reads slowly or never holds up nothing, and is given up on after a while.
class TPipeWriter : public QObject {
public:
    TPipeWriter(QObject* parent, int fd, QByteArray bytes)
        : QObject(parent), fd_(fd), bytes_(std::move(bytes)),
          notifier_(new QSocketNotifier(fd, QSocketNotifier::Write, this)) {
        connect(notifier_, &QSocketNotifier::activated, this, &TPipeWriter::Write);
        QTimer::singleShot(WriteDeadline, this, [this] { deleteLater(); });
        NonBlocking(fd_);
        Write();
    }
    ~TPipeWriter() override { ::close(fd_); }

private:
    void Write() {
        // A reader gone closes the pipe: that is a failed write, not a signal that ends
        // the program.
        struct sigaction ignore = {}, old = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);
        while (done_ < bytes_.size()) {
            const ssize_t n = ::write(fd_, bytes_.constData() + done_, size_t(bytes_.size() - done_));
            if (n > 0) {
                done_ += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            done_ = bytes_.size(); // the reader is gone
        }
        ::sigaction(SIGPIPE, &old, nullptr);
        if (done_ >= bytes_.size()) {
            notifier_->setEnabled(false);
            deleteLater();
        }
    }

    int fd_;
    QByteArray bytes_;
    qsizetype done_ = 0;
    QSocketNotifier* notifier_;
};

// Reads a pipe to its end from the event loop.
class TPipeReader : public QObject {
public:
    explicit TPipeReader(int fd)
        : fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        NonBlocking(fd_);
        connect(notifier_, &QSocketNotifier::activated, this, &TPipeReader::Read);
    }
    ~TPipeReader() override { ::close(fd_); }
    bool Done() const { return done_; }
    const QByteArray& Bytes() const { return bytes_; }

private:
    void Read() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                bytes_.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            done_ = true; // the end, or the writer gone
            notifier_->setEnabled(false);
            return;
        }
    }

    int fd_;
    QByteArray bytes_;
    bool done_ = false;
    QSocketNotifier* notifier_;
};

TWaylandClipboard* Owner(void* data) { return static_cast<TWaylandClipboard*>(data); }

const wl_registry_listener RegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        Owner(data)->Global(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

const zwlr_data_control_offer_v1_listener OfferListener = {
    [](void* data, zwlr_data_control_offer_v1* offer, const char* type) {
        Owner(data)->OfferType(offer, type);
    },
};

const zwlr_data_control_device_v1_listener DeviceListener = {
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        Owner(data)->NewOffer(offer);
    },
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        Owner(data)->SelectionChanged(false, offer);
    },
    [](void* data, zwlr_data_control_device_v1*) { Owner(data)->DeviceFinished(); },
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        Owner(data)->SelectionChanged(true, offer);
    },
};

const zwlr_data_control_source_v1_listener SourceListener = {
    [](void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
        auto* source = static_cast<TWaylandClipboard::Source*>(data);
        source->owner->SourceSend(source, type, fd);
    },
    [](void* data, zwlr_data_control_source_v1*) {
        auto* source = static_cast<TWaylandClipboard::Source*>(data);
        source->owner->SourceCancelled(source);
    },
};

const wl_callback_listener SyncListener = {
    [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
};

} // namespace

std::unique_ptr<TWaylandClipboard> TWaylandClipboard::Connect() {
    std::unique_ptr<TWaylandClipboard> clipboard(new TWaylandClipboard);
    if (!clipboard->Init()) return nullptr;
    return clipboard;
}

bool TWaylandClipboard::Init() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return false;
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return false;
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TWaylandClipboard::Dispatch);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &RegistryListener, this);
    if (!Sync(SyncDeadline) || manager_ == nullptr || seat_ == nullptr) return false;
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    zwlr_data_control_device_v1_add_listener(device_, &DeviceListener, this);
    // The selection as it is now comes with the device.
    return Sync(SyncDeadline);
}

TWaylandClipboard::~TWaylandClipboard() {
    if (display_ == nullptr) return;
    for (auto& s : sources_)
        zwlr_data_control_source_v1_destroy(s->source);
    for (OfferTypes& o : offers_)
        zwlr_data_control_offer_v1_destroy(o.offer);
    if (device_ != nullptr) zwlr_data_control_device_v1_destroy(device_);
    if (manager_ != nullptr) zwlr_data_control_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    delete notifier_;
    wl_display_disconnect(display_);
}

void TWaylandClipboard::Global(wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t version) {
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
        manager_ == nullptr) {
        // Version 2 adds the primary selection.
        managerVersion_ = std::min<uint32_t>(version, 2);
        manager_ = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, managerVersion_));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void TWaylandClipboard::Dispatch() {
    if (Broken()) {
        notifier_->setEnabled(false);
        return;
    }
    if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0) {
        notifier_->setEnabled(false); // the compositor is gone
        return;
    }
    wl_display_dispatch_pending(display_);
    Flush();
}

bool TWaylandClipboard::Flush() {
    if (Broken()) return false;
    // A compositor slow to read leaves the rest for the next flush (EAGAIN).
    return wl_display_flush(display_) >= 0 || errno == EAGAIN;
}

bool TWaylandClipboard::Broken() const {
    return display_ == nullptr || wl_display_get_error(display_) != 0 || deviceFinished_;
}

bool TWaylandClipboard::Sync(int deadlineMs) {
    if (Broken()) return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &SyncListener, &done);
    Flush();
    const bool answered = WaitUntil([&] { return done || Broken(); }, deadlineMs) && done;
    wl_callback_destroy(callback);
    return answered;
}

void TWaylandClipboard::NewOffer(zwlr_data_control_offer_v1* offer) {
    offers_.push_back({offer, {}});
    zwlr_data_control_offer_v1_add_listener(offer, &OfferListener, this);
}

void TWaylandClipboard::OfferType(zwlr_data_control_offer_v1* offer, const char* type) {
    for (OfferTypes& o : offers_)
        if (o.offer == offer) o.types.emplace_back(type);
}

void TWaylandClipboard::SelectionChanged(bool primary, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1* old = selection_[primary];
    selection_[primary] = offer;
    if (old != nullptr && old != offer && old != selection_[!primary]) Forget(old);
}

void TWaylandClipboard::Forget(zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_destroy(offer);
    std::erase_if(offers_, [&](const OfferTypes& o) { return o.offer == offer; });
}

void TWaylandClipboard::DeviceFinished() {
    // The seat is gone; nothing more can be set or read.
    deviceFinished_ = true;
}

TWaylandClipboard::Source* TWaylandClipboard::NewSource(Formats formats, int serial, bool primary) {
    auto source = std::make_unique<Source>(
        Source{this, zwlr_data_control_manager_v1_create_data_source(manager_), std::move(formats),
               serial, primary});
    for (const auto& [type, bytes] : source->formats)
        zwlr_data_control_source_v1_offer(source->source, type.constData());
    zwlr_data_control_source_v1_add_listener(source->source, &SourceListener, source.get());
    sources_.push_back(std::move(source));
    return sources_.back().get();
}

void TWaylandClipboard::SourceSend(Source* source, const char* type, int fd) {
    const auto format = std::find_if(source->formats.begin(), source->formats.end(),
                                     [&](const auto& f) { return f.first == type; });
    new TPipeWriter(this, fd, format == source->formats.end() ? QByteArray() : format->second);
    // The protocol does not say who reads; the read that checks the item is our own.
    const bool text = std::find(std::begin(TextTypes), std::end(TextTypes), type) != std::end(TextTypes);
    if (source->serial != 0 && text && !readingBack_ && TFillClipboard::Read)
        TFillClipboard::Read(source->serial, ItemReader::Unknown);
}

void TWaylandClipboard::SourceCancelled(Source* source) {
    // Another selection took its place.
    for (Source*& item : item_)
        if (item == source) item = nullptr;
    zwlr_data_control_source_v1_destroy(source->source);
    std::erase_if(sources_, [&](const auto& s) { return s.get() == source; });
}

TWaylandClipboard::Formats TWaylandClipboard::ReadSelection(bool primary, int deadlineMs,
                                                            bool* answered) {
    *answered = false;
    if (Broken() || (primary && managerVersion_ < 2)) return {};
    zwlr_data_control_offer_v1* offer = selection_[primary];
    *answered = true;
    if (offer == nullptr) return {};
    std::vector<QByteArray> types;
    for (const OfferTypes& o : offers_)
        if (o.offer == offer) types = o.types;
    if (readingBack_)
        types = {TextTypes[0]};
    // Every format at once, so that one deadline holds for all.
    std::vector<std::unique_ptr<TPipeReader>> readers;
    for (const QByteArray& type : types) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            *answered = false;
            return {};
        }
        zwlr_data_control_offer_v1_receive(offer, type.constData(), fds[1]);
        ::close(fds[1]); // the request holds its own copy
        readers.push_back(std::make_unique<TPipeReader>(fds[0]));
    }
    Flush();
    *answered = WaitUntil(
        [&] {
            return std::all_of(readers.begin(), readers.end(), [](const auto& r) { return r->Done(); });
        },
        deadlineMs);
    if (!*answered) return {};
    Formats formats;
    for (std::size_t i = 0; i < types.size(); ++i)
        formats.emplace_back(types[i], readers[i]->Bytes());
    return formats;
}

bool TWaylandClipboard::SetSelection(bool primary, Formats formats) {
    if (Broken() || (primary && managerVersion_ < 2)) return false;
    zwlr_data_control_source_v1* source =
        formats.empty() ? nullptr : NewSource(std::move(formats), 0, primary)->source;
    if (primary)
        zwlr_data_control_device_v1_set_primary_selection(device_, source);
    else
        zwlr_data_control_device_v1_set_selection(device_, source);
    return Flush();
}

TFillClipboard::Kept TWaylandClipboard::Keep(bool primary, int deadlineMs) {
    for (KeptSelection& k : kept_)
        k = {};
    modes_ = primary && managerVersion_ >= 2 ? 2 : 1;
    QElapsedTimer clock;
    clock.start();
    if (!Sync(deadlineMs)) return Kept::NoAnswer;
    bool any = false;
    KeptSelection kept[2];
    for (int m = 0; m < modes_; ++m) {
        bool answered = false;
        kept[m].formats = ReadSelection(m == 1, int(std::max<qint64>(deadlineMs - clock.elapsed(), 0)),
                                        &answered);
        if (!answered) return Kept::NoAnswer;
        kept[m].kept = true;
        any = any || !kept[m].formats.empty();
    }
    for (int m = 0; m < 2; ++m)
        kept_[m] = std::move(kept[m]);
    return any ? Kept::Saved : Kept::Empty;
}

bool TWaylandClipboard::Offer(int serial, const QString& text, bool secret, bool primary,
                              WindowId) {
    if (Broken()) return false;
    itemText_ = text;
    Formats formats;
    const QByteArray utf8 = text.toUtf8();
    for (const QByteArray& type : TextTypes)
        formats.emplace_back(type, utf8);
    formats.emplace_back("application/x-copyq-hidden", "1");
    if (secret) formats.emplace_back("x-kde-passwordManagerHint", "secret");
    item_[0] = item_[1] = nullptr;
    for (int m = 0; m < (primary && managerVersion_ >= 2 ? 2 : 1); ++m) {
        item_[m] = NewSource(formats, serial, m == 1);
        if (m == 1)
            zwlr_data_control_device_v1_set_primary_selection(device_, item_[m]->source);
        else
            zwlr_data_control_device_v1_set_selection(device_, item_[m]->source);
    }
    return Flush();
}

bool TWaylandClipboard::Offered() {
    // The compositor's answer to the set (the new selection, or the source cancelled)
    // comes before the answer to the sync; then the selection is read back.
    if (item_[0] == nullptr || !Sync(SyncDeadline) || item_[0] == nullptr) return false;
    readingBack_ = true;
    bool answered = false;
    const Formats back = ReadSelection(false, ReadBackDeadline, &answered);
    readingBack_ = false;
    return answered && back.size() == 1 && back[0].second == itemText_.toUtf8();
}

void TWaylandClipboard::GiveBack(bool empty) {
    itemText_.fill(u' ');
    itemText_.clear();
    for (int m = 0; m < modes_; ++m) {
        // Nothing kept (its owner did not answer): the item does not stay either.
        SetSelection(m == 1, empty || !kept_[m].kept ? Formats{} : std::move(kept_[m].formats));
        kept_[m] = {};
    }
    item_[0] = item_[1] = nullptr;
}

} // namespace mizuka
