#pragma once
// Fill sequences in the running program: the sequences read from the profile, the 入力...
// button's menu that runs one in the window used before Mizuka (given the focus back
// first), the request to fill the focused window, the shortcuts, and the step-by-step mode
// where no keys can be sent. What the steps turn into is TFillSteps'.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/FillSequence.h"
#include "core/ProfileLocation.h"
#include "gui/ContextMenus.h"
#include "gui/fill/FillDesktop.h"
#include "gui/fill/FillSteps.h"
#include "gui/fill/Filler.h"

class QLabel;
class QMenu;
class QTimer;

namespace mizuka {

class TBrowserLinks;
class TFillHost;

class TFillControl : public TMenuRequests {
    Q_OBJECT

public:
    // `profile` is the file the sequences are read from, for the run.
    TFillControl(TFillHost* host, const ProfileLocation& profile);
    const ProfileLocation& Profile() const { return profile_; }
    ~TFillControl() override;

    // What the steps of a sequence turn into now (FillSteps.h).
    static const std::vector<std::string>& FormNames() { return TFillSteps::FormNames(); }
    QStringList OfferedForms(int item, int script) const { return steps_.OfferedForms(item, script); }
    QString FormFault(const FillSequence& sequence) const { return steps_.FormFault(sequence); }
    std::optional<std::vector<FillAction>> Actions(const FillSequence& sequence, QString* fault,
                                                   bool keepEmpty = false) const {
        return steps_.Actions(sequence, fault, keepEmpty);
    }

    // Makes the desktop and reads the sequences: right after the first frame, or at the
    // first use before it. Only which window was active is asked for at construction.
    void Prepare();
    const FillSequences& Sequences() {
        Prepare();
        return sequences_;
    }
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
    bool ShortcutsAvailable() {
        Prepare();
        return desktop_ != nullptr && desktop_->CanGrab();
    }
    // While the editor records a combination, the shortcuts are given back, so that its
    // keys reach the editor.
    void SuspendShortcuts(bool suspend);


    // The browser extensions' links (nullptr: none). While one is linked, a fill of the
    // focused window is first offered to the extension when a browser window has the
    // focus, or when the focused window cannot be seen (Wayland): it fills the whole form
    // itself, and nothing is pasted.
    void SetBrowserLinks(TBrowserLinks* links);
    // How long the extension has to say whether it took the fill.
    static constexpr int BrowserAnswerMs = 1500;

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
    // The step's conversion, when the item's copy menu offers it.
    void Report(const QString& text);
    void WaitForFocus();
    QString Start(WindowId target);
    // Whether a browser extension took the fill of the focused window.
    bool HandedToBrowser();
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
    const ProfileLocation& profile_;
    TFillSteps steps_;
    DesktopMaker makeDesktop_; // until Prepare
    bool prepared_ = false;
    std::unique_ptr<TFillDesktop> desktop_;
    TFiller* filler_ = nullptr;
    QPointer<TBrowserLinks> browserLinks_;
    bool handingOver_ = false; // waiting for the extension's answer
    FillSequences sequences_;
    bool errorsShown_ = false;
    bool portalTried_ = false;
    QMenu* menu_ = nullptr;
    // Waiting for the window given the focus back.
    QTimer* focusWait_;
    int focusTries_ = 0;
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
