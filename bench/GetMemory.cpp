// The peak memory that lookups add to a start: the main bar is made on the files a folder
// holds (mizuka_bench_sample), shown, and left one second for the site list; then 20
// Get!s run on the last site named inside an address, then 20 on it at the end of a
// pasted text of 32 767 characters. Prints the peak resident memory (VmHWM) before and its
// growth after each.
//
//   mizuka_get_memory FOLDER

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWindow>

#include "BenchData.h"
#include "gui/Application.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "text/CodePageQString.h"

using namespace mizuka;

namespace {

long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mizuka_get_memory FOLDER\n");
        return 2;
    }
    TApplication app;
    Application = &app;
    app.SetExeNameForTesting(NativePath(std::string(argv[1]) + "/mizuka"));
    app.Initialize();
    auto form = std::make_unique<TForm1>(&app);
    Form1 = form.get();
    form->show();
    QElapsedTimer shown;
    shown.start();
    while (!(form->windowHandle() && form->windowHandle()->isExposed()) && shown.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    auto settings = std::make_unique<TForm2>(&app); // as the program makes it, after the first frame
    Form2 = settings.get();
    Wait(1000);
    QComboBox* combo = form->ComboBox;
    if (combo->count() == 0) {
        std::fprintf(stderr, "mizuka_get_memory: no sites in %s\n", argv[1]);
        return 1;
    }
    const long before = PeakKb();
    const QString last = combo->itemText(combo->count() - 1);
    const QString address = QStringLiteral("https://www.") + last + QStringLiteral("/members/login");
    const QString pasted = FromCp932(bench::MakeLongText(32767 - last.size(), false)) + last;
    // The address first: what a lookup costs; then the pasted text, whose line the edit
    // also lays out.
    auto gets = [&](const QString& text) {
        combo->setEditText(text);
        for (int i = 0; i < 20; ++i)
            form->Button2->click();
        Wait(200);
        return PeakKb();
    };
    const long afterAddress = gets(address);
    const bool found = form->id->text() != QStringLiteral("Id(&I)");
    const long afterPasted = gets(pasted);
    std::printf("sites=%d hwm_kb=%ld growth_kb=%ld pasted_growth_kb=%ld found=%d\n", combo->count(),
                before, afterAddress - before, afterPasted - before, found ? 1 : 0);
    Form2 = nullptr;
    settings.reset();
    Form1 = nullptr;
    form.reset();
    return 0;
}
