// Program entry: create the main bar, then the settings window, and run until the main
// bar is closed. Only --help and --version are answered; every other argument is ignored.
// One copy runs per user and profile: a later start raises that copy's main bar and ends.
// The exit code is 0 (1 only when there is no display to show the windows on, or when the
// running copy does not answer).

#include <QFile>

#include "Application.h"
#include "CommandLine.h"
#include "Exception.h"
#include "FrmMizuka.h"
#include "FrmSet.h"
#include "SingleInstance.h"

using namespace mizuka;

int main(int argc, char** argv) {
    if (const auto answered = AnswerCommandLine(argc, argv))
        return *answered;
    TApplication app;
    Application = &app;
    try {
        Application->Initialize();
        const std::string profile = Application->Location().file;
        TSingleInstance instance(InstanceSocketPath(profile));
        instance.SetHandler(QString::fromLatin1(kRaiseRequest), [profile](const QStringList&) {
            RaiseWindow(Application->MainForm());
            return InstanceReply{0, QStringLiteral("mizuka: already running on the profile %1; "
                                                   "its main bar was raised")
                                        .arg(QFile::decodeName(QByteArray::fromStdString(profile)))};
        });
        if (const auto reply = instance.HandOverOrListen({QString::fromLatin1(kRaiseRequest), {}})) {
            PrintReply(*reply);
            return reply->status;
        }
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    } catch (...) {
        // Whatever failed (also running out of memory) is shown; then the program ends.
        Application->ShowCurrentException();
    }
    return 0;
}
