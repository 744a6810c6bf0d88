#include "gui/fill/FillClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace mizuka {

namespace {

constexpr QClipboard::Mode Modes[] = {QClipboard::Clipboard, QClipboard::Selection};

// The item on the clipboard; says when a program reads its text. The toolkit asks the data
// for each format when it answers another program's request, and does not say who asked.
class TWatchedData : public QMimeData {
public:
    TWatchedData(std::weak_ptr<TFillClipboard*> owner, int serial)
        : owner_(std::move(owner)), serial_(serial) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType.startsWith(u"text/"))
            if (const auto owner = owner_.lock(); owner && (*owner)->Read)
                (*owner)->Read(serial_, ItemReader::Unknown);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::weak_ptr<TFillClipboard*> owner_; // the toolkit may keep the data longer
    int serial_;
};

// The toolkit's clipboard: where the platform has no clipboard of the fill's own (Wayland
// without the data-control protocol, tests on the offscreen platform).
class TToolkitClipboard : public TFillClipboard {
public:
    Kept Keep(bool primary, int) override {
        modes_ = primary ? 2 : 1;
        bool any = false;
        for (int m = 0; m < modes_; ++m) {
            saved_[m] = CopyOf(QGuiApplication::clipboard()->mimeData(Modes[m]));
            any = any || saved_[m] != nullptr;
        }
        return any ? Kept::Saved : Kept::Empty;
    }

    bool Offer(int serial, const QString& text, bool secret, bool primary, WindowId) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        for (int m = 0; m < (primary ? 2 : 1); ++m) {
            auto* data = new TWatchedData(alive_, serial);
            data->setText(text);
            data->setData(QStringLiteral("application/x-copyq-hidden"), QByteArrayLiteral("1"));
            if (secret)
                data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
            clipboard->setMimeData(data, Modes[m]);
            if (m == 0) offered_ = data;
        }
        return true;
    }

    // Ours while the toolkit still holds the data given to it, as it does until another
    // program takes the clipboard.
    bool Offered() override {
        return offered_ && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == offered_;
    }

    void GiveBack(bool empty) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        for (int m = 0; m < modes_; ++m) {
            std::unique_ptr<QMimeData> saved = std::move(saved_[m]);
            if (saved && !empty)
                clipboard->setMimeData(saved.release(), Modes[m]);
            else
                clipboard->clear(Modes[m]);
        }
    }

private:
    // A copy of the clipboard's data, every format; nullptr when it holds nothing.
    static std::unique_ptr<QMimeData> CopyOf(const QMimeData* data) {
        if (data == nullptr || data->formats().isEmpty()) return nullptr;
        auto copy = std::make_unique<QMimeData>();
        for (const QString& format : data->formats())
            copy->setData(format, data->data(format));
        return copy;
    }

    int modes_ = 1;
    std::unique_ptr<QMimeData> saved_[2];
    QPointer<QMimeData> offered_;
    std::shared_ptr<TFillClipboard*> alive_ = std::make_shared<TFillClipboard*>(this);
};

} // namespace

std::unique_ptr<TFillClipboard> MakeToolkitClipboard() {
    return std::make_unique<TToolkitClipboard>();
}

TFillDesktop::TFillDesktop() = default;
TFillDesktop::~TFillDesktop() = default;

TFillClipboard* TFillDesktop::Clipboard() {
    if (!toolkitClipboard_) toolkitClipboard_ = MakeToolkitClipboard();
    return toolkitClipboard_.get();
}

} // namespace mizuka
