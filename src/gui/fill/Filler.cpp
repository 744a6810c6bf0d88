#include "gui/fill/Filler.h"

#include <QLoggingCategory>
#include <QTimer>

#include "gui/fill/FillClipboard.h"

namespace mizuka {

// What a fill does, step by step, without the items: QT_LOGGING_RULES="mizuka.fill.debug=true".
Q_LOGGING_CATEGORY(FillTrace, "mizuka.fill", QtWarningMsg)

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
        timer_->stop();
        GiveBackClipboard(false);
    }
    if (clipboard_ != nullptr) clipboard_->Read = nullptr;
    if (desktop_ != nullptr) desktop_->UserActed = nullptr;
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
    readsPerPaste_ = ReadsPerPaste(w.wmClass);
    actions_ = std::move(actions);
    index_ = 0;
    clipboardTries_ = 0;
    lastWasSecret_ = false;
    fieldWait_.invalidate();
    // The user acting (a key, a click) stops the fill before its next step.
    desktop_->UserActed = [this](const QString& what) {
        if (running_) Abort(what);
    };
    desktop_->WatchUser(true);
    clipboard_ = desktop_->Clipboard();
    clipboard_->Read = [this](int serial, ItemReader reader) { ItemRead(serial, reader); };
    // An owner that does not answer costs at most the deadline; the fill goes on with
    // nothing to give back, and says so at the end.
    nothingKept_ = clipboard_->Keep(terminal_, timing_.keepDeadline) == TFillClipboard::Kept::NoAnswer;
    running_ = true;
    After(0, &TFiller::Next);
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
    if (action.kind == FillAction::Kind::Paste && action.secret && !FieldTakesSecret()) return;
    switch (action.kind) {
    case FillAction::Kind::Paste:
        ++serial_;
        read_ = false;
        reads_ = 0;
        keySent_ = false;
        clipboard_->Offer(serial_, action.text, action.secret, terminal_, target_);
        if (!clipboard_->Offered()) {
            // Refused (an owner newer than ours, or a compositor that ignores us): ask
            // again for a while.
            if (++clipboardTries_ > 40) {
                Abort(QStringLiteral("クリップボードを使えませんでした"));
                return;
            }
            After(25, &TFiller::Next);
            return;
        }
        clipboardTries_ = 0;
        lastWasSecret_ = action.secret;
        pasting_ = true;
        // Programs that watch the clipboard (a clipboard manager, a browser) look at the new
        // item at once; those looks are over before the key, so that only the paste counts.
        After(clipboard_->TellsReaders() ? timing_.pasteOffer : timing_.offerSettle,
              &TFiller::SendPaste);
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

bool TFiller::FieldTakesSecret() {
    // Where the accessibility bus says what has the focus, a password goes only into a
    // password field; a text field (the ID box of a login with more fields than the
    // sequence) stops the fill before the password is on the clipboard.
    const std::optional<FieldKind> kind = desktop_->FocusedKind(target_);
    if (!kind || *kind == FieldKind::Password) {
        fieldWait_.invalidate();
        return true;
    }
    if (!fieldWait_.isValid()) fieldWait_.start();
    const qint64 waited = fieldWait_.elapsed();
    if (*kind == FieldKind::Unknown && waited >= timing_.fieldUnknown) {
        fieldWait_.invalidate();
        return true;
    }
    if (*kind == FieldKind::Text && waited >= timing_.fieldText) {
        Abort(QStringLiteral("フォーカスのある欄はパスワードの欄ではないので、パスワードを貼り付けませんでした"));
        return false;
    }
    After(timing_.pollField, &TFiller::Next);
    return false;
}

void TFiller::SendPaste() {
    if (const QString fault = FocusFault(); !fault.isEmpty()) {
        Abort(fault);
        return;
    }
    if (!desktop_->SendKey(terminal_ ? FillKey::TerminalPaste : FillKey::Paste)) {
        Abort(QStringLiteral("キーを送れませんでした"));
        return;
    }
    keySent_ = true;
    qCDebug(FillTrace) << "step" << index_ + 1 << "paste key, item" << serial_;
    After(timing_.ceiling, &TFiller::PasteTimedOut);
}

void TFiller::ItemRead(int serial, ItemReader reader) {
    // A read before the key is a look, not the paste; a read by another program (a
    // clipboard manager) is never the paste.
    qCDebug(FillTrace) << "item" << serial << "read by"
                       << (reader == ItemReader::Target  ? "the target"
                           : reader == ItemReader::Other ? "another program"
                                                         : "someone")
                       << (keySent_ && serial == serial_ ? "after the key" : "before the key");
    if (!running_ || !pasting_ || !keySent_ || serial != serial_) return;
    if (reader == ItemReader::Other) return;
    // The program's earlier reads of a paste are not yet the paste. (Where the reader is
    // not known, the toolkit may count one request as several reads.)
    if (reader == ItemReader::Target && ++reads_ < readsPerPaste_) return;
    if (!read_) {
        read_ = true;
        firstRead_.start();
    }
    // The step ends a margin after the paste and a little after the last read.
    const bool known = reader == ItemReader::Target;
    const qint64 left =
        std::max<qint64>((known ? timing_.pasteMargin : timing_.margin) - firstRead_.elapsed(),
                         known ? timing_.pasteSettle : timing_.settle);
    After(static_cast<int>(left), &TFiller::StepDone);
}

void TFiller::PasteTimedOut() {
    Abort(QStringLiteral("入力先のウィンドウが貼り付けを読みませんでした"));
}

void TFiller::StepDone() {
    pasting_ = false;
    keySent_ = false;
    ++index_;
    Next();
}

void TFiller::GiveBackClipboard(bool emptyIt) {
    if (clipboard_ != nullptr) clipboard_->GiveBack(emptyIt);
}

void TFiller::Abort(const QString& reason) {
    if (!running_) return;
    const int step = index_ < actions_.size() ? actions_[index_].step : 0;
    Finish(step > 0 ? QStringLiteral("%1 番目の手順の前で止めました: %2").arg(step).arg(reason)
                    : reason);
}

void TFiller::Finish(const QString& reason) {
    qCDebug(FillTrace) << "ended" << (reason.isEmpty() ? QStringLiteral("with every step done") : reason);
    timer_->stop();
    then_ = nullptr;
    running_ = false;
    pasting_ = false;
    keySent_ = false;
    // (UserActed stays: this may run inside it, and it looks at running_.)
    desktop_->WatchUser(false);
    GiveBackClipboard(reason.isEmpty() && lastWasSecret_);
    // The items, the password among them, are not kept once the fill is over.
    for (FillAction& a : actions_)
        a.text.fill(u' ');
    actions_.clear();
    emit Finished(reason);
}

} // namespace mizuka
