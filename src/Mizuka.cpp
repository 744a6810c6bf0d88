// Program entry: create the main bar, then the settings window, and run until the main
// bar is closed. The arguments are ignored and the exit code is always 0.

#include "Application.h"
#include "Exception.h"
#include "FrmMizuka.h"
#include "FrmSet.h"

using namespace mizuka;

int main() {
    TApplication app;
    Application = &app;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
