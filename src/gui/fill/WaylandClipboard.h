#pragma once
// The clipboard of a Wayland compositor through its data-control protocol
// (zwlr_data_control_manager_v1, as KWin and wlroots offer it). A fill needs it: the focus
// is the form's, and a client without the focus may not set the selection through the
// core protocol. It talks to the compositor on a connection of its own, so it works
// whatever platform the toolkit runs on (Mizuka on XWayland too) and its waits never
// dispatch the toolkit's own Wayland events. What it offers it serves from the event
// loop; what the selection held is read in every format and given back as it was.

#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "gui/fill/FillClipboard.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;
class QSocketNotifier;

namespace mizuka {

class TWaylandClipboard : public QObject, public TFillClipboard {
    Q_OBJECT

public:
    // Every format of a selection, with its bytes.
    using Formats = std::vector<std::pair<QByteArray, QByteArray>>;

    ~TWaylandClipboard() override;
    // On the compositor of $WAYLAND_DISPLAY; nullptr when there is none or it offers no
    // data-control protocol.
    static std::unique_ptr<TWaylandClipboard> Connect();

    Kept Keep(bool primary, int deadlineMs) override;
    bool Offer(int serial, const QString& text, bool secret, bool primary,
               WindowId target) override;
    bool Offered() override;
    void GiveBack(bool empty) override;

    // The selection's formats now (primary: the primary selection's), empty when it is
    // empty; `answered` is false when its owner did not give them all within `deadlineMs`.
    Formats ReadSelection(bool primary, int deadlineMs, bool* answered);
    // Makes `formats` the selection (primary: the primary selection) until another
    // program takes it; empty formats empty it.
    bool SetSelection(bool primary, Formats formats);

    // Called from the protocol's listeners.
    struct Source;
    void SelectionChanged(bool primary, zwlr_data_control_offer_v1* offer);
    void OfferType(zwlr_data_control_offer_v1* offer, const char* type);
    void NewOffer(zwlr_data_control_offer_v1* offer);
    void SourceSend(Source* source, const char* type, int fd);
    void SourceCancelled(Source* source);
    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void DeviceFinished();

private:
    TWaylandClipboard() = default;
    bool Init();
    void Dispatch();
    bool Flush();
    bool Broken() const;
    // Waits until the compositor has handled every request so far and its events are in.
    bool Sync(int deadlineMs);
    Source* NewSource(Formats formats, int serial, bool primary);
    void Forget(zwlr_data_control_offer_v1* offer);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    uint32_t managerVersion_ = 0;
    zwlr_data_control_device_v1* device_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    struct OfferTypes {
        zwlr_data_control_offer_v1* offer;
        std::vector<QByteArray> types;
    };
    std::vector<OfferTypes> offers_;
    zwlr_data_control_offer_v1* selection_[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<Source>> sources_;
    Source* item_[2] = {nullptr, nullptr}; // the item of the last Offer, while it lives
    QString itemText_;
    bool readingBack_ = false;
    bool deviceFinished_ = false;
    int modes_ = 1; // the selections Keep was asked for: the clipboard, and the primary
    // What Keep kept, per selection: `kept` false when not asked for.
    struct KeptSelection {
        bool kept = false;
        Formats formats;
    } kept_[2];
};

} // namespace mizuka
