#pragma once
// Fill sequences in the running program: the sequences read from the profile, turned
// into the items of the moment (the settings edits' texts, converted; the looked-up
// site's ID and password), the 入力... button's menu that runs one in the window used
// before Mizuka, and the request to fill the focused window.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/FillSequence.h"
#include "gui/ContextMenus.h"
#include "gui/fill/FillDesktop.h"
#include "gui/fill/Filler.h"

class QLabel;
class QMenu;
class QTimer;

namespace mizuka {

class TFillHost;

class TFillControl : public TMenuRequests {
    Q_OBJECT

public:
    explicit TFillControl(TFillHost* host);
    ~TFillControl() override;

    // The copy menu's conversions a step may name, as code-page-932 captions.
    static const std::vector<std::string>& FormNames();

    // The conversions a copy step of `item` (FillItems()) in `script` may name now: the
    // entries of that item's copy menu, by their captions without the key.
    QStringList OfferedForms(int item, int script) const;
    // The fill's refusal of the first copy step whose conversion its item's copy menu does
    // not offer now ("2 番目の手順「〒:全角:スペース区切り」: …"); empty when there is none.
    QString FormFault(const FillSequence& sequence) const;

    const FillSequences& Sequences() const { return sequences_; }
    // Reads the sequences from the profile again (after the editor saved them).
    void Reload();

    // Fills the window that has the focus now with the named sequence. Gives the reason
    // (also shown in a message box) when it cannot start.
    QString FillFocused(const QString& name);
    // Gives the focus back to the window used before Mizuka, and fills it once it really
    // has the focus.
    void FillPrevious(const QString& name);

    // Step by step, where no keys can be sent: each call puts the named sequence's next
    // item on the clipboard and shows which one it is, in a hint that takes no focus; an
    // empty item empties the clipboard, so that nothing older is pasted in its place.
    // After the last item the sequence starts over. Gives the reason when it cannot.
    QString FillNext(const QString& name);
    // How long a password handed out step by step stays on the clipboard.
    static constexpr int SecretKeptMs = 20000;
    // The hint's text, empty while none is shown.
    QString StepHint() const;

    // Whether shortcuts can be taken for the whole desktop here (X11).
    bool ShortcutsAvailable() const { return desktop_ != nullptr && desktop_->CanGrab(); }
    // While the editor records a combination, the shortcuts are given back, so that its
    // keys reach the editor.
    void SuspendShortcuts(bool suspend);

    // The items of a sequence now, or the reason it cannot run. With `keepEmpty` an empty
    // item stays, as a paste of nothing.
    std::optional<std::vector<FillAction>> Actions(const FillSequence& sequence, QString* fault,
                                                   bool keepEmpty = false);

    TFiller* Filler() const { return filler_; }
    QMenu* Menu() const { return menu_; }
    // Seam for tests: how long a handed-out password stays.
    void SetSecretKeptForTesting(int ms);
    // Seam for tests: the desktop filled (nullptr: none, as on a platform without one).
    void SetDesktopForTesting(std::unique_ptr<TFillDesktop> desktop);

protected:
    void OpenFor(QWidget* widget, const QPoint& globalPos) override;

private:
    const FillSequence* Find(const QString& name, QString* fault) const;
    std::optional<CopyItem> StepItem(const FillStep& step) const;
    // The step's conversion, when the item's copy menu offers it.
    static std::optional<TextForm> StepForm(const FillStep& step, const CopyItem& item);
    static QString FormRefusal(const FillStep& step, int number);
    void Report(const QString& text);
    void WaitForFocus();
    QString Start(WindowId target);
    // Why a request cannot be taken while a fill runs; empty when it can.
    QString Busy(const QString& name) const;
    void MakeFiller();
    void EnsureDesktop();
    // `why` (empty: nothing) says at the first item why the fill goes step by step.
    QString StepByStep(const QString& name, const QString& why);
    // Through data control where there is one (false: not put, the toolkit's is for it).
    bool PutStepItem(const FillAction& item);
    void ShowStepHint(const QString& text);
    void ClearHandedOutSecret();
    void UseDesktop(std::unique_ptr<TFillDesktop> desktop);
    void GrabShortcuts();
    void ShortcutUsed(int index);

    TFillHost* host_;
    std::unique_ptr<TFillDesktop> desktop_;
    TFiller* filler_ = nullptr;
    FillSequences sequences_;
    bool errorsShown_ = false;
    bool portalTried_ = false;
    QMenu* menu_ = nullptr;
    // Waiting for the window given the focus back.
    QTimer* focusWait_;
    int focusTries_ = 0;
    int focusedFor_ = 0;
    WindowId pendingTarget_ = 0;
    QString pendingName_;
    QString runningName_;
    // Step by step: the sequence, its items and captions, the next one.
    QString stepName_;
    std::vector<FillAction> stepItems_;
    QStringList stepCaptions_;
    std::size_t stepIndex_ = 0;
    QLabel* stepHint_ = nullptr;
    // On Wayland the step's items go through data control where the compositor offers
    // it: the toolkit's clipboard is ignored while another window has the focus.
    std::unique_ptr<TFillClipboard> stepClipboard_;
    bool stepClipboardTried_ = false;
    bool stepSecretOffered_ = false; // a secret handed out through stepClipboard_
    QTimer* stepHintTimer_;
    // The password handed out step by step, cleared from the clipboard after a while.
    QPointer<const QMimeData> secretOnClipboard_;
    QTimer* secretTimer_;
    bool shortcutsSuspended_ = false;
    QStringList shortcutFaults_; // shown since the sequences were read
};

} // namespace mizuka
