#include "gui/fill/Filler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace mizuka {

namespace {

// The item on the clipboard; tells the filler when a window reads its text. The toolkit
// asks the data for each format when it answers another program's request.
class TWatchedData : public QMimeData {
public:
    TWatchedData(TFiller* filler, int serial) : filler_(filler), serial_(serial) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (filler_ && mimeType.startsWith(u"text/")) filler_->ItemRead(serial_);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QPointer<TFiller> filler_;
    int serial_;
};

// A copy of the clipboard's data, every format; nullptr when it holds nothing.
std::unique_ptr<QMimeData> CopyOf(const QMimeData* data) {
    if (data == nullptr || data->formats().isEmpty()) return nullptr;
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data->formats())
        copy->setData(format, data->data(format));
    return copy;
}

constexpr QClipboard::Mode Modes[] = {QClipboard::Clipboard, QClipboard::Selection};

} // namespace

TFiller::TFiller(TFillDesktop* desktop, QObject* parent)
    : QObject(parent), desktop_(desktop), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    // A coarse timer may fire early, and the margins are lower bounds.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (then_ != nullptr) (this->*then_)();
    });
}

TFiller::~TFiller() {
    if (running_) {
        // The clipboard must not keep pointing at a filler that is gone.
        timer_->stop();
        GiveBackClipboard(false);
    }
}

QString TFiller::Start(WindowId target, std::vector<FillAction> actions) {
    if (running_) return BusyText();
    const FillWindow w = desktop_->Describe(target);
    if (target == 0 || !w.exists) return QStringLiteral("入力先のウィンドウが分かりません");
    if (w.ours) return QStringLiteral("Mizuka のウィンドウには入力しません");
    if (w.desktopOrPanel) return QStringLiteral("デスクトップやパネルには入力しません");
    if (desktop_->ActiveWindow() != target)
        return QStringLiteral("入力先のウィンドウにフォーカスがありません");
    target_ = target;
    title_ = w.title;
    terminal_ = IsTerminalClass(w.wmClass);
    actions_ = std::move(actions);
    index_ = 0;
    clipboardTries_ = 0;
    lastWasSecret_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (int m = 0; m < (terminal_ ? 2 : 1); ++m)
        saved_[m] = CopyOf(clipboard->mimeData(Modes[m]));
    running_ = true;
    desktop_->FreshenTime();
    // The fresh server time reaches the toolkit through the event loop.
    After(30, &TFiller::Next);
    return {};
}

void TFiller::After(int ms, void (TFiller::*then)()) {
    then_ = then;
    timer_->start(ms);
}

QString TFiller::FocusFault() {
    const FillWindow w = desktop_->Describe(target_);
    if (!w.exists) return QStringLiteral("入力先のウィンドウが閉じられました");
    const WindowId now = desktop_->ActiveWindow();
    if (now != target_) {
        if (desktop_->Describe(now).ours) return QStringLiteral("Mizuka にフォーカスが移りました");
        return QStringLiteral("入力先のウィンドウからフォーカスが移りました");
    }
    if (w.title != title_) return QStringLiteral("入力先のウィンドウのタイトルが変わりました");
    return {};
}

void TFiller::Next() {
    if (!running_) return;
    if (index_ == actions_.size()) {
        Finish({});
        return;
    }
    if (const QString fault = FocusFault(); !fault.isEmpty()) {
        Abort(fault);
        return;
    }
    const FillAction& action = actions_[index_];
    if (action.kind != FillAction::Kind::Wait && desktop_->ModifiersHeld()) {
        // Keys the user still holds (of the shortcut that started the fill) would turn
        // the paste into another command; wait for them to be let go.
        if (!held_.isValid()) held_.start();
        if (held_.elapsed() > timing_.heldCeiling) {
            Abort(QStringLiteral("Shift、Ctrl、Alt などのキーが押されたままです"));
            return;
        }
        After(timing_.pollHeld, &TFiller::Next);
        return;
    }
    held_.invalidate();
    switch (action.kind) {
    case FillAction::Kind::Paste:
        PutOnClipboard(action);
        if (!desktop_->ClipboardTaken()) {
            // Refused as older than the last owner: the fresh server time may not have
            // reached the toolkit yet; ask again for a while.
            if (++clipboardTries_ > 40) {
                Abort(QStringLiteral("クリップボードを使えませんでした"));
                return;
            }
            desktop_->FreshenTime();
            After(25, &TFiller::Next);
            return;
        }
        clipboardTries_ = 0;
        if (!desktop_->SendKey(terminal_ ? FillKey::TerminalPaste : FillKey::Paste)) {
            Abort(QStringLiteral("キーを送れませんでした"));
            return;
        }
        lastWasSecret_ = action.secret;
        pasting_ = true;
        After(timing_.ceiling, &TFiller::PasteTimedOut);
        return;
    case FillAction::Kind::Key:
        if (!desktop_->SendKey(action.key)) {
            Abort(QStringLiteral("キーを送れませんでした"));
            return;
        }
        After(timing_.afterKey, &TFiller::StepDone);
        return;
    case FillAction::Kind::Wait:
        After(action.ms, &TFiller::StepDone);
        return;
    }
}

void TFiller::PutOnClipboard(const FillAction& action) {
    ++serial_;
    read_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (int m = 0; m < (terminal_ ? 2 : 1); ++m) {
        auto* data = new TWatchedData(this, serial_);
        data->setText(action.text);
        if (action.secret)
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        clipboard->setMimeData(data, Modes[m]);
    }
}

void TFiller::ItemRead(int serial) {
    if (!running_ || !pasting_ || serial != serial_) return;
    if (!read_) {
        read_ = true;
        firstRead_.start();
    }
    // Some windows read twice; the step ends a margin after the first read and a little
    // after the last.
    const qint64 left = std::max<qint64>(timing_.margin - firstRead_.elapsed(), timing_.settle);
    After(static_cast<int>(left), &TFiller::StepDone);
}

void TFiller::PasteTimedOut() {
    Abort(QStringLiteral("入力先のウィンドウが貼り付けを読みませんでした"));
}

void TFiller::StepDone() {
    pasting_ = false;
    ++index_;
    Next();
}

void TFiller::GiveBackClipboard(bool emptyIt) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (int m = 0; m < (terminal_ ? 2 : 1); ++m) {
        std::unique_ptr<QMimeData> saved = std::move(saved_[m]);
        if (saved && !emptyIt)
            clipboard->setMimeData(saved.release(), Modes[m]);
        else
            clipboard->clear(Modes[m]);
    }
}

void TFiller::Abort(const QString& reason) {
    if (!running_) return;
    const int step = index_ < actions_.size() ? actions_[index_].step : 0;
    Finish(step > 0 ? QStringLiteral("%1 番目の手順の前で止めました: %2").arg(step).arg(reason)
                    : reason);
}

void TFiller::Finish(const QString& reason) {
    timer_->stop();
    then_ = nullptr;
    running_ = false;
    pasting_ = false;
    GiveBackClipboard(reason.isEmpty() && lastWasSecret_);
    // The items, the password among them, are not kept once the fill is over.
    for (FillAction& a : actions_)
        a.text.fill(u' ');
    actions_.clear();
    emit Finished(reason);
}

} // namespace mizuka
