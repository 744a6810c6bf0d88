// Program entry: create the main bar, then the settings window, and run until the main
// bar is closed. Only --help and --version are answered; every other argument is ignored.
// One copy runs per user and profile: a later start raises that copy's main bar and ends,
// or, given --fill NAME, has that copy fill the focused window with a fill sequence
// (--fill-next NAME: put the sequence's next item on the clipboard); a browser host keeps a
// line open to it, and the fill is offered to the browser extension first.
// The exit code is 0 (1 only when there is no display to show the windows on, when the
// running copy does not answer, or when the machine's limits leave too little to run).

#include <QCoreApplication>
#include <QTimer>

#include "core/Exception.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/desktop/CommandLine.h"
#include "gui/desktop/CommandLineTexts.h"
#include "gui/desktop/ResourceLimits.h"
#include "gui/desktop/SingleInstance.h"
#include "gui/fill/FillCommand.h"
#include "gui/fill/FillControl.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "instance/BrowserLinks.h"

using namespace mizuka;

int main(int argc, char** argv) {
    if (const auto answered = AnswerCommandLine(argc, argv))
        return *answered;
    if (const auto refused = MeetResourceLimits())
        return *refused;
    TApplication app;
    Application = &app;
    try {
        Application->Initialize();
        KeepToolkitThreads();
        const NativePath profile = Application->Location().file;
        // The browser hosts that say they are there keep their line open; the fill offers
        // itself to their extensions first (FillControl.h).
        TBrowserLinks browserLinks;
        TSingleInstance instance(profile);
        instance.SetKeeper(QString::fromLatin1(kBrowserHostRequest),
                           [&browserLinks](int fd, QByteArray buffered) {
                               browserLinks.Adopt(fd, std::move(buffered));
                           });
        instance.SetHandler(QString::fromLatin1(kRaiseRequest), [profile](const QStringList&) {
            RaiseWindow(Application->MainForm());
            return InstanceReply{0, QString::fromUtf8(InMessageLanguage(
                                        "mizuka: already running on the profile %1; its main "
                                        "bar was raised",
                                        "mizuka: プロファイル %1 で動いています。そのバーを前面に出しました"))
                                        .arg(FromNativePath(profile))};
        });
        AddFillHandler(instance);
        const std::optional<InstanceRequest> fill = FillRequestOf(argc, argv);
        const InstanceRequest request = fill.value_or(InstanceRequest{QString::fromLatin1(kRaiseRequest), {}});
        if (const auto reply = instance.HandOverOrListen(request)) {
            PrintReply(*reply);
            return reply->status;
        }
        Application->CreateForm(Form1);
        Form1->Fill()->SetBrowserLinks(&browserLinks);
        // The settings window is made right after the bar's first frame (or when it is
        // wanted before that): the bar does not wait for it. If it cannot be made, the
        // program ends as when the start fails.
        Form1->MakeSettingsLater([] {
            try {
                Application->CreateForm(Form2);
            } catch (...) {
                Application->ShowCurrentException();
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
            }
        });
        // No copy was running: the window that had the focus before this one gets it back
        // and is filled, once the main bar is up (step by step: the first item is put on
        // the clipboard).
        if (fill && fill->arguments.size() == 1) {
            const bool next = fill->name == QLatin1String(kFillNextRequest);
            QTimer::singleShot(0, [name = fill->arguments[0], next] {
                next ? void(Form1->Fill()->FillNext(name)) : Form1->Fill()->FillPrevious(name);
            });
        }
        Application->Run();
    } catch (...) {
        // Whatever failed (also running out of memory) is shown; then the program ends.
        Application->ShowCurrentException();
    }
    return 0;
}
