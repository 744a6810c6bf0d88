// Program entry: create the main bar, then the settings window, and run until the main
// bar is closed. Only --help and --version are answered; every other argument is ignored,
// and the exit code is 0 (1 only when there is no display to show the windows on).

#include "Application.h"
#include "CommandLine.h"
#include "Exception.h"
#include "FrmMizuka.h"
#include "FrmSet.h"

using namespace mizuka;

int main(int argc, char** argv) {
    if (const auto answered = AnswerCommandLine(argc, argv))
        return *answered;
    TApplication app;
    Application = &app;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    } catch (...) {
        // Whatever failed (also running out of memory) is shown; then the program ends.
        Application->ShowCurrentException();
    }
    return 0;
}
