#include "gui/Application.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <utility>

#include "core/AtomicFile.h"
#include "core/Exception.h"
#include "core/FileNames.h"
#include "text/CodePageQString.h"
#include "gui/desktop/Accessibility.h"
#include "gui/desktop/CommandLineTexts.h"
#include "gui/desktop/DisplayGuard.h"
#include "gui/desktop/Fonts.h"
#include "gui/desktop/Translations.h"
#include "gui/widgets/Pictures.h"

namespace mizuka {

TApplication* Application = nullptr;

namespace {

// Ends the event loop when the main window has been closed; other windows are only
// hidden by a close, which is Qt's default for a top-level widget.
class MainFormCloseWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && event->isAccepted()) {
            // The close event is accepted by default; quit once it has been delivered.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The toolkit's application: an exception escaping any event handler is shown in the
// error box and the event loop carries on, as for the handlers that guard themselves.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (Application != nullptr) Application->ShowCurrentException();
            return false;
        }
    }
};

int g_argc = 1;
char g_arg0[] = "mizuka";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Windows go before the toolkit, the last created first.
    while (!forms_.empty())
        forms_.pop_back();
    qapp_.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    if (QCoreApplication::instance() == nullptr)
        qapp_ = OpenDisplay(g_argc, g_argv, [](int& argc, char** argv) {
            return std::unique_ptr<QApplication>(std::make_unique<GuardedApplication>(argc, argv));
        });
    // Closing the settings window must not end the program; only the main window does.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("mizuka"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MIZUKA_APP_ID));
    RegisterFontSubstitutes();
    // Every window of the program sets the bar's face; made the application's too, it is
    // the only face loaded for the first frame. The toolkit's own windows (message boxes,
    // the edits' standard menu, tool tips) keep the desktop's face, as they look today.
    static const QFont desktop = QApplication::font();
    QApplication::setFont(BarFont());
    for (const char* toolkitWindow : {"QMessageBox", "QMenu", "QTipLabel"})
        QApplication::setFont(desktop, toolkitWindow);
    // Before the windows: the tab bar names its scroll buttons when it is made.
    LoadToolkitTranslation();
    InstallAccessibleInterfaces();
}

void TApplication::Adopt(std::unique_ptr<QWidget> form) {
    QWidget* w = form.get();
    if (mainForm_ == nullptr) {
        mainForm_ = w;
        w->installEventFilter(new MainFormCloseWatcher(w));
    }
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    if (mainForm_ == nullptr)
        return;
    mainForm_->show();
    if (startNotice_)
        QTimer::singleShot(0, mainForm_,
                           [this] { ShowException(*std::exchange(startNotice_, {})); });
    QApplication::exec();
}

void TApplication::SetIcon() {
    if (std::exchange(iconSet_, true)) return;
    QApplication::setWindowIcon(MainIcon());
}

void TApplication::ShowException(const Exception& e) {
    // A path is shown as the file system names it, not as code-page text.
    QString message = FromNativePath(e.FilePath());
    try {
        message += FromCp932(e.Text());
    } catch (const std::exception&) {
        // The converter itself failed; the bytes are still better than nothing.
        message += QString::fromLatin1(e.Text().data(), qsizetype(e.Text().size()));
    }
    ShowError(std::move(message));
}

void TApplication::ShowCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const Exception& e) {
            ShowException(e);
        } catch (const std::bad_alloc&) {
            ShowError(QStringLiteral("メモリが足りないため、操作を完了できませんでした"));
        } catch (const std::exception& e) {
            ShowError(QStringLiteral("操作を完了できませんでした: %1")
                          .arg(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            ShowError(QStringLiteral("操作を完了できませんでした"));
        }
    } catch (...) {
        // Not even the message could be made (no memory left for it): never silent.
        std::fputs(InMessageLanguage("mizuka: an operation failed; there was too little memory "
                                     "to say why\n",
                                     "mizuka: 操作を完了できませんでした（メモリが足りず、理由を示せません）\n"),
                   stderr);
        std::fflush(stderr);
    }
}

void TApplication::ShowError(QString message) {
    if (QCoreApplication::instance() != nullptr) SetIcon();
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    if (messageBoxHook_) {
        messageBoxHook_(message, Title(), MB_OK | MB_ICONERROR);
        return;
    }
    try {
        QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText); // a path or typed text may look like markup
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (...) {
        // The box could not be made (no memory left for it): the message goes to standard
        // error instead, so that a failed save is never silent.
        const QByteArray line = (QStringLiteral("mizuka: ") + message).toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        std::fflush(stderr);
    }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
    return MessageBox(FromCp932(text), FromCp932(caption), flags);
}

int TApplication::MessageBox(const QString& qtext, const QString& qcaption, int flags) {
    if (messageBoxHook_)
        return messageBoxHook_(qtext, qcaption, flags);
    const bool ask = (flags & 0xF) == MB_YESNOCANCEL;
    QMessageBox box(QMessageBox::NoIcon, qcaption, qtext,
                    ask ? QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel
                        : QMessageBox::Ok,
                    QApplication::activeWindow());
    if ((flags & 0xF0) == MB_ICONERROR)
        box.setIcon(QMessageBox::Critical);
    if ((flags & 0xF0) == MB_ICONQUESTION)
        box.setIcon(QMessageBox::Question);
    if (ask) {
        // The house's words, whatever the toolkit's translation says.
        box.button(QMessageBox::Save)->setText(QStringLiteral("保存(&S)"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("破棄(&D)"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    box.setTextFormat(Qt::PlainText); // the text holds what the user typed, shown as typed
    // Modal for the whole program: every window is disabled until it is dismissed.
    box.setWindowModality(Qt::ApplicationModal);
    const int pressed = box.exec();
    if (!ask) return IDOK;
    return pressed == QMessageBox::Save ? IDYES : pressed == QMessageBox::Discard ? IDNO : IDCANCEL;
}

NativePath TApplication::ExeName() const {
    return exeNameOverride_.empty() ? ExecutablePath() : exeNameOverride_;
}

const ProfileLocation& TApplication::Location() {
    if (!location_) {
        LocationInputs in = ProcessLocationInputs(ExeName());
        if (canCreateInOverride_) in.canCreateIn = canCreateInOverride_;
        location_ = LocateProfile(in);
        // A save that was killed while it wrote the profile in place is finished before the
        // profile is read; when it cannot be, the next save says why. A journal kept aside
        // is told once, when the main bar is up.
        try {
            startNotice_ = RecoverInterruptedSave(location_->file);
        } catch (const Exception&) {
        }
    }
    return *location_;
}

QString TApplication::Title() const {
    // The executable's name without its extension; the path is a file-system name.
    return QFileInfo(FromNativePath(ExeName())).completeBaseName();
}

} // namespace mizuka
