#pragma once
// The application object: creates the windows in order, makes the first one the main
// window, runs the event loop until the main window is closed, and shows errors in the
// standard error box.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/Exception.h"
#include "core/ProfileLocation.h"

class QApplication;
class QWidget;

namespace mizuka {

class TFillControl;
class TProfileHolder;

// Message box flags, as the system passes them.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
// The buttons a box returns.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Prepares the toolkit. Command-line arguments are not passed on: the program takes
    // no notice of them.
    void Initialize();

    // Creates a window of class T owned by the application and stores it in `global`;
    // the first window created becomes the main window.
    template <class T> void CreateForm(T*& global) {
        auto form = std::make_unique<T>(this);
        global = form.get();
        Adopt(std::move(form));
    }

    // Shows the main window and runs the event loop until it has been closed.
    void Run();
    // Gives the windows their icon, once: right after the main bar's first frame, which
    // drawing the icon's six sizes would hold up, or before a box at a failed start.
    void SetIcon();

    // Shows an exception's message in the standard error box: error icon, one OK button,
    // captioned with the application's title; a "." is added when the message's last
    // character sorts after ".".
    void ShowException(const Exception& e);
    // Shows the exception being handled, of any class, in the same box: running out of
    // memory, a failure of the platform's own, or an Exception. Call only from a handler.
    void ShowCurrentException() noexcept;

    // A modal message box owned by the application. Text and caption are code-page-932
    // bytes. Returns the button pressed (IDOK; with MB_YESNOCANCEL, IDYES for 保存, IDNO
    // for 破棄 and IDCANCEL for キャンセル or Esc).
    int MessageBox(const std::string& text, const std::string& caption, int flags);
    // The same for text that is already Unicode, so that what the user typed is shown
    // exactly, also characters that the code page cannot hold.
    int MessageBox(const QString& text, const QString& caption, int flags);

    // Full path of the running executable.
    NativePath ExeName() const;
    // Where the profile and the password-file fallback live, decided at the first call
    // and kept for the run, so that a save writes the file that the load read.
    const ProfileLocation& Location();
    // The application's title: the executable's name without its extension.
    QString Title() const;

    QWidget* MainForm() const { return mainForm_; }
    // The fill sequences of the run, which the command line's requests reach; nullptr
    // until the main bar has made them.
    TFillControl* Fill() const { return fill_; }
    void SetFill(TFillControl* fill) { fill_ = fill; }
    // The window holding the profile values read at start-up; nullptr until it is made.
    TProfileHolder* ProfileHolder() const { return profileHolder_; }
    void SetProfileHolder(TProfileHolder* holder) { profileHolder_ = holder; }

    // Seams for tests: the executable path that ExeName reports (empty: the real one), and
    // the test of whether the user can create files in a folder (empty: access(2)). Each
    // makes Location decide afresh at its next call.
    void SetExeNameForTesting(NativePath exeName) {
        exeNameOverride_ = std::move(exeName);
        location_.reset();
    }
    void SetFolderTestForTesting(std::function<bool(const NativePath&)> canCreateIn) {
        canCreateInOverride_ = std::move(canCreateIn);
        location_.reset();
    }

    // Runs a handler body; any exception escaping it is shown and the program carries on.
    template <class F> void Guard(F&& body) {
        try {
            body();
        } catch (...) {
            ShowCurrentException();
        }
    }

    // Seam for tests: replaces the modal box with a function that receives
    // (text, caption, flags) as shown and returns the button pressed.
    using MessageBoxHook = std::function<int(const QString&, const QString&, int)>;
    void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }

private:
    void Adopt(std::unique_ptr<QWidget> form);
    void ShowError(QString message);

    std::unique_ptr<QApplication> qapp_;
    bool iconSet_ = false;
    std::vector<std::unique_ptr<QWidget>> forms_;
    QWidget* mainForm_ = nullptr;
    TFillControl* fill_ = nullptr;
    TProfileHolder* profileHolder_ = nullptr;
    MessageBoxHook messageBoxHook_;
    NativePath exeNameOverride_;
    std::function<bool(const NativePath&)> canCreateInOverride_;
    std::optional<ProfileLocation> location_;
    std::optional<Exception> startNotice_; // what the start's recovery has to tell
};

// The one application object of the program.
extern TApplication* Application;

} // namespace mizuka
