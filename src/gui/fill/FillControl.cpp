#include "gui/fill/FillControl.h"

#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "core/CodePage.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/desktop/Clipboard.h"
#include "gui/desktop/Fonts.h"
#include "gui/fill/FillHost.h"
#include "gui/fill/FillShortcut.h"
#include "gui/fill/PortalKeys.h"
#include "gui/fill/WaylandClipboard.h"
#include "instance/BrowserLinks.h"
#include "text/TextForms.h"

namespace mizuka {

namespace {

const QString Caption = QStringLiteral("入力手順");

// How long the window given the focus back may take to have it, and how often it is
// looked at. The first step starts as soon as it has it: the fill looks again before
// every step, and stops if the focus has gone.
constexpr int FocusPoll = 5;
constexpr int FocusTries = 3000 / FocusPoll;
// Why a fill goes step by step where no keys can be sent.
const QString NoKeys = QStringLiteral("ここではキーを送れない");
// Mizuka on XWayland does not see the windows of Wayland programs.
const QString UnseenWindow = QStringLiteral("入力先のウィンドウが分からない（Wayland のウィンドウは見えません）");
bool OnXWayland() {
    return QGuiApplication::platformName() == u"xcb" && qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}
// How long the step-by-step hint stays.
constexpr int HintShown = 4000;

} // namespace

TFillControl::TFillControl(TFillHost* host, const ProfileLocation& profile)
    : TMenuRequests(host->HostWindow()), host_(host), profile_(profile), steps_(host), focusWait_(new QTimer(this)),
      stepHintTimer_(new QTimer(this)), secretTimer_(new QTimer(this)) {
    // The rest of the desktop's round trips, and the profile read again for the
    // sequences, are not in the way of the first frame.
    makeDesktop_ = BeginX11Desktop();
    MakeFiller();
    focusWait_->setInterval(FocusPoll);
    connect(focusWait_, &QTimer::timeout, this, &TFillControl::WaitForFocus);
    stepHintTimer_->setSingleShot(true);
    stepHintTimer_->setInterval(HintShown);
    connect(stepHintTimer_, &QTimer::timeout, this, [this] {
        if (stepHint_ != nullptr) stepHint_->hide();
    });
    secretTimer_->setSingleShot(true);
    secretTimer_->setInterval(SecretKeptMs);
    connect(secretTimer_, &QTimer::timeout, this, &TFillControl::ClearHandedOutSecret);
}

void TFillControl::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    if (makeDesktop_) UseDesktop(std::exchange(makeDesktop_, nullptr)());
    Reload();
}

TFillControl::~TFillControl() {
    // A fill still running gives the clipboard back through the desktop, so it goes first.
    delete filler_;
    filler_ = nullptr;
}

void TFillControl::SetDesktopForTesting(std::unique_ptr<TFillDesktop> desktop) {
    Prepare();
    portalTried_ = true; // the desktop given is the one there is
    UseDesktop(std::move(desktop));
    GrabShortcuts();
}

void TFillControl::UseDesktop(std::unique_ptr<TFillDesktop> desktop) {
    delete filler_;
    desktop_ = std::move(desktop); // the one before gives back its keys
    if (desktop_ != nullptr) desktop_->ShortcutUsed = [this](int index) { ShortcutUsed(index); };
    MakeFiller();
}

void TFillControl::MakeFiller() {
    filler_ = new TFiller(desktop_.get(), this);
    connect(filler_, &TFiller::Finished, this, [this](const QString& reason) {
        // What the clipboard held could not be read when its owner did not answer.
        const QString lost = QStringLiteral("クリップボードの元の内容は、持ち主のプログラムが"
                                            "答えなかったので戻せませんでした。");
        if (!reason.isEmpty())
            Report(QStringLiteral("入力手順「%1」: %2。%3")
                       .arg(runningName_, reason,
                            filler_->NothingKept() ? lost
                                                   : QStringLiteral("クリップボードは元に戻しました。")));
        else if (filler_->NothingKept())
            ShowStepHint(QStringLiteral("入力手順「%1」を終えました。%2").arg(runningName_, lost));
    });
}

void TFillControl::Reload() {
    if (!prepared_) {
        Prepare(); // reads them
        return;
    }
    sequences_ = LoadFillSequences(profile_.file, FormNames());
    bool password = false;
    for (const FillSequence& sequence : sequences_.sequences)
        for (const FillStep& step : sequence.steps)
            password = password || step.kind == FillStep::Kind::Pass;
    // Not in the way of the first frame: the bus is joined a moment later.
    QTimer::singleShot(password ? 1000 : 0, this, [this, password] {
        if (desktop_ != nullptr) desktop_->WatchFocus(password);
    });
    errorsShown_ = false;
    shortcutFaults_.clear();
    GrabShortcuts();
}

void TFillControl::SuspendShortcuts(bool suspend) {
    Prepare();
    if (suspend == shortcutsSuspended_) return;
    shortcutsSuspended_ = suspend;
    GrabShortcuts();
}

void TFillControl::GrabShortcuts() {
    if (!ShortcutsAvailable()) return;
    desktop_->UngrabAll();
    if (shortcutsSuspended_) return;
    QStringList faults;
    for (std::size_t i = 0; i < sequences_.sequences.size(); ++i) {
        const FillSequence& s = sequences_.sequences[i];
        if (s.shortcut.empty()) continue;
        const QString text = FromCp932(s.shortcut);
        const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
        QString fault = ShortcutFault(keys);
        if (fault.isEmpty()) {
            switch (desktop_->Grab(int(i), ShortcutKeysym(keys[0]), keys[0].keyboardModifiers())) {
            case GrabResult::Grabbed:
                break;
            case GrabResult::Taken:
                fault = QStringLiteral("ほかのプログラムが使っています。別のキーの組み合わせを選んでください");
                break;
            case GrabResult::Failed:
                fault = QStringLiteral("このキーボードでは使えません");
                break;
            }
        }
        if (fault.isEmpty()) continue;
        fault = QStringLiteral("入力手順「%1」のショートカット %2: %3")
                    .arg(FromCp932(s.name), text, fault);
        if (!shortcutFaults_.contains(fault)) faults << fault;
    }
    // Each fault once, not again each time the editor gives the keys back.
    shortcutFaults_ << faults;
    if (!faults.isEmpty()) Report(faults.join(u'\n'));
}

void TFillControl::ShortcutUsed(int index) {
    // A key held down repeats; the fill under way goes on alone.
    if (filler_->Running() || index < 0 || std::size_t(index) >= sequences_.sequences.size())
        return;
    FillFocused(FromCp932(sequences_.sequences[std::size_t(index)].name));
}

void TFillControl::Report(const QString& text) {
    // After the caller has returned: a request from a later start is answered first, and
    // a fill's own timers are not held up by the box's event loop.
    QTimer::singleShot(0, this, [text] { Application->MessageBox(text, Caption, MB_OK | MB_ICONERROR); });
}

const FillSequence* TFillControl::Find(const QString& name, QString* fault) const {
    std::string bytes;
    if (TryToCp932(name, bytes))
        for (const FillSequence& s : sequences_.sequences)
            if (s.name == bytes) return &s;
    *fault = QStringLiteral("入力手順「%1」はありません").arg(name);
    return nullptr;
}

void TFillControl::EnsureDesktop() {
    // The portal is looked for only when a fill is asked for: it is a call on the bus.
    if (desktop_ != nullptr || portalTried_) return;
    portalTried_ = true;
    desktop_ = MakePortalDesktop();
    if (desktop_ == nullptr) return;
    delete filler_;
    MakeFiller();
}

QString TFillControl::Busy(const QString& name) const {
    // A fill under way goes on undisturbed: a box now would take the focus from the
    // window being filled, and an item put on the clipboard would be pasted in place of
    // its own; either would spoil it. The request's answer says why.
    if (!handingOver_ && (filler_ == nullptr || !filler_->Running())) return {};
    return QStringLiteral("入力手順「%1」: %2").arg(name, TFiller::BusyText());
}

void TFillControl::SetBrowserLinks(TBrowserLinks* links) {
    browserLinks_ = links;
}

bool TFillControl::HandedToBrowser() {
    if (browserLinks_ == nullptr || browserLinks_->Count() == 0) return false;
    EnsureDesktop();
    // Where the focused window is seen, only a browser's is offered; where it is not
    // (Wayland), the extension knows whether its window has the focus.
    const WindowId active = desktop_ != nullptr ? desktop_->ActiveWindow() : 0;
    if (active != 0 && !IsBrowserClass(desktop_->Describe(active).wmClass)) return false;
    handingOver_ = true;
    const bool taken = browserLinks_->OfferAndWait(std::chrono::milliseconds(BrowserAnswerMs));
    handingOver_ = false;
    return taken;
}

QString TFillControl::FillFocused(const QString& name) {
    Prepare();
    if (const QString busy = Busy(name); !busy.isEmpty()) return busy;
    // The extension fills the whole form by what each field is: no sequence is needed.
    if (HandedToBrowser()) return {};
    EnsureDesktop();
    if (desktop_ == nullptr) return StepByStep(name, NoKeys);
    if (const QString why = desktop_->FillFault(); !why.isEmpty()) return StepByStep(name, why);
    QString fault;
    if (Find(name, &fault) != nullptr)
        pendingName_ = name;
    if (!fault.isEmpty()) {
        Report(fault);
        return fault;
    }
    if (TPortalKeys* portal = desktop_->Portal(); portal != nullptr && !portal->IsOpen()) {
        // The portal asks the user first; the fill starts once it has answered.
        portal->Open([this](const QString& why) {
            if (why.isEmpty())
                Start(desktop_->ActiveWindow());
            else
                Report(QStringLiteral("入力手順「%1」: %2").arg(pendingName_, why));
        });
        return {};
    }
    if (desktop_->ActiveWindow() == 0 && OnXWayland()) return StepByStep(name, UnseenWindow);
    return Start(desktop_->ActiveWindow());
}

void TFillControl::FillPrevious(const QString& name) {
    Prepare();
    EnsureDesktop();
    if (desktop_ == nullptr) {
        StepByStep(name, NoKeys);
        return;
    }
    if (const QString why = desktop_->FillFault(); !why.isEmpty()) {
        StepByStep(name, why);
        return;
    }
    QString fault;
    if (Find(name, &fault) == nullptr)
        ;
    else if (desktop_->PreviousWindow() == 0 && OnXWayland()) {
        StepByStep(name, UnseenWindow);
        return;
    } else if (desktop_->PreviousWindow() == 0)
        fault = QStringLiteral("入力先のウィンドウが分かりません。入力したいウィンドウを一度"
                               "クリックしてから、もう一度選んでください");
    if (!fault.isEmpty()) {
        Report(fault);
        return;
    }
    pendingName_ = name;
    pendingTarget_ = desktop_->PreviousWindow();
    const auto wait = [this] {
        desktop_->Activate(pendingTarget_);
        focusTries_ = 0;
        focusWait_->start();
    };
    if (TPortalKeys* portal = desktop_->Portal(); portal != nullptr && !portal->IsOpen()) {
        portal->Open([this, wait](const QString& why) {
            if (why.isEmpty())
                wait();
            else
                Report(QStringLiteral("入力手順「%1」: %2").arg(pendingName_, why));
        });
        return;
    }
    wait();
}

void TFillControl::WaitForFocus() {
    ++focusTries_;
    if (desktop_->ActiveWindow() == pendingTarget_) {
        focusWait_->stop();
        Start(pendingTarget_);
        return;
    }
    if (focusTries_ > FocusTries) {
        focusWait_->stop();
        Report(QStringLiteral("入力先のウィンドウにフォーカスが戻りませんでした"));
    }
}

QString TFillControl::Start(WindowId target) {
    QString fault;
    const FillSequence* sequence = Find(pendingName_, &fault);
    std::optional<std::vector<FillAction>> actions;
    if (sequence != nullptr) actions = Actions(*sequence, &fault);
    if (actions) {
        runningName_ = pendingName_;
        fault = filler_->Start(target, std::move(*actions));
    }
    if (fault.isEmpty()) return {};
    fault = QStringLiteral("入力手順「%1」: %2").arg(pendingName_, fault);
    Report(fault);
    return fault;
}

QString TFillControl::FillNext(const QString& name) {
    Prepare();
    if (const QString busy = Busy(name); !busy.isEmpty()) return busy;
    return StepByStep(name, {});
}

QString TFillControl::StepHint() const {
    return stepHint_ != nullptr && stepHint_->isVisible() ? stepHint_->text() : QString();
}

QString TFillControl::StepByStep(const QString& name, const QString& why) {
    QString fault;
    if (name != stepName_ || stepIndex_ >= stepItems_.size()) {
        stepName_.clear();
        const FillSequence* sequence = Find(name, &fault);
        std::optional<std::vector<FillAction>> actions;
        if (sequence != nullptr) actions = Actions(*sequence, &fault, true);
        if (!actions) {
            fault = sequence == nullptr ? fault : QStringLiteral("入力手順「%1」: %2").arg(name, fault);
            Report(fault);
            return fault;
        }
        stepItems_.clear();
        stepCaptions_.clear();
        for (FillAction& a : *actions) {
            if (a.kind != FillAction::Kind::Paste) continue;
            // The step as written names the item; the item itself is never shown.
            FillSequence one{sequence->name, {sequence->steps[std::size_t(a.step) - 1]}, {}};
            stepCaptions_ << FromCp932(FormatFillSteps(one));
            stepItems_.push_back(std::move(a));
        }
        if (stepItems_.empty()) {
            fault = QStringLiteral("入力手順「%1」にはコピーする項目がありません").arg(name);
            Report(fault);
            return fault;
        }
        stepName_ = name;
        stepIndex_ = 0;
    }
    const std::size_t i = stepIndex_++;
    FillAction& item = stepItems_[i];
    const QMimeData* data = PutStepItem(item) ? nullptr : CopyFillItem(item.text, item.secret);
    // A secret handed out stays on the clipboard no longer than it takes to paste it.
    secretOnClipboard_ = item.secret ? data : nullptr;
    stepSecretOffered_ = item.secret && data == nullptr;
    if (item.secret) secretTimer_->start();
    QString hint = QStringLiteral("入力手順「%1」 %2/%3: %4")
                       .arg(stepName_)
                       .arg(i + 1)
                       .arg(stepItems_.size())
                       .arg(stepCaptions_[int(i)]);
    hint += item.text.isEmpty() ? QStringLiteral("（空なので、貼り付けずに次へ）")
                                : QStringLiteral(" を貼り付けてください");
    if (item.secret && !item.text.isEmpty())
        hint += QStringLiteral("（%1 秒後か次の手順で、クリップボードから消します）")
                    .arg(SecretKeptMs / 1000);
    if (!why.isEmpty() && i == 0)
        hint = why + QStringLiteral("ので、項目を一つずつクリップボードに置きます"
                                    "（次は mizuka --fill-next）\n") + hint;
    if (i + 1 == stepItems_.size()) {
        // The next call starts over; the items' texts need not stay in memory.
        for (FillAction& a : stepItems_)
            a.text.clear();
        stepIndex_ = stepItems_.size();
    }
    ShowStepHint(hint);
    return {};
}

void TFillControl::SetSecretKeptForTesting(int ms) {
    secretTimer_->setInterval(ms);
}

void TFillControl::ClearHandedOutSecret() {
    // Only while the clipboard still holds it: a later copy of the user's stays.
    if (stepSecretOffered_ && stepClipboard_ && stepClipboard_->Offered()) stepClipboard_->GiveBack(true);
    stepSecretOffered_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (secretOnClipboard_ && clipboard->mimeData(QClipboard::Clipboard) == secretOnClipboard_)
        clipboard->clear(QClipboard::Clipboard);
    secretOnClipboard_ = nullptr;
}

bool TFillControl::PutStepItem(const FillAction& item) {
    if (!stepClipboardTried_) {
        stepClipboardTried_ = true;
        // Only where the toolkit itself is on a display (not in tests, offscreen).
        const QString platform = QGuiApplication::platformName();
        if (platform == u"wayland" || platform == u"xcb") stepClipboard_ = TWaylandClipboard::Connect();
    }
    if (!stepClipboard_) return false;
    // Kept as the clipboard's content until another program takes it.
    if (item.text.isEmpty())
        stepClipboard_->GiveBack(true);
    else
        stepClipboard_->Offer(0, item.text, item.secret, false, 0);
    return true;
}

void TFillControl::ShowStepHint(const QString& text) {
    if (stepHint_ == nullptr) {
        // A tool-tip window: shown on top without taking the focus from the form.
        stepHint_ = new QLabel(host_->HostWindow(), Qt::ToolTip | Qt::WindowDoesNotAcceptFocus |
                                          Qt::WindowStaysOnTopHint);
        stepHint_->setAttribute(Qt::WA_ShowWithoutActivating);
        stepHint_->setFont(BarFont());
        stepHint_->setMargin(6);
        stepHint_->setTextFormat(Qt::PlainText);
    }
    stepHint_->setText(text);
    stepHint_->adjustSize();
    const QRect bar = host_->HostWindow()->frameGeometry();
    stepHint_->move(bar.left(), bar.bottom() + 4);
    stepHint_->show();
    stepHintTimer_->start();
}

void TFillControl::OpenFor(QWidget* widget, const QPoint& globalPos) {
    Prepare();
    if (!errorsShown_ && !sequences_.errors.empty()) {
        errorsShown_ = true;
        QString text;
        for (const std::string& e : sequences_.errors)
            text += FromCp932(e) + u'\n';
        Report(text.trimmed());
    }
    if (menu_ == nullptr) {
        menu_ = new QMenu(widget->window());
        menu_->setFont(BarFont()); // the main bar's own face
    }
    menu_->clear();
    for (const FillSequence& s : sequences_.sequences) {
        const QString name = FromCp932(s.name);
        QString caption = name;
        caption.replace(u'&', QLatin1String("&&"));
        connect(menu_->addAction(caption + QStringLiteral(" を入力")), &QAction::triggered, this,
                [this, name] { FillPrevious(name); });
    }
    menu_->popup(globalPos);
}

} // namespace mizuka
