// The site box at scale, in the real main bar on the display: with a password file of
// 100 000 sites, the first opening of the drop-down list (until the list has painted),
// a paste of 32 767 characters into the box (until the box has painted) and the lookup
// of that text. Each round starts a fresh main bar, so every opening is a first one.
// Prints one line per measure with the median and its bound.
//
//   mizuka_gui_bench [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "Application.h"
#include "BenchData.h"
#include "FrmMizuka.h"
#include "GuiText.h"

using namespace mizuka;
using namespace mizuka::bench;

namespace {

// Counts the paint events a widget receives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    int painted = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++painted;
        return false;
    }
};

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs the event loop until `done` or 10 s have passed.
template <class F> void Until(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Print(const char* what, const std::vector<double>& ms, double bound) {
    const double m = Median(ms);
    std::printf("%-44s %9.1f ms  < %.0f ms  %s\n", what, m, bound, m < bound ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char templ[] = "/tmp/mizuka-gui-bench-XXXXXX";
    if (!::mkdtemp(templ)) return 1;
    const std::string dir = templ;
    auto values = ProfileValues('1');
    values[PfileRow].clear();
    WriteFile(dir + "/mizuka.INI", ProfileFileBytes(values));
    WriteFile(dir + "/password.dat", PasswordFileBytes(MakeSiteNames(100000)));

    TApplication app;
    Application = &app;
    app.SetExeNameForTesting(dir + "/mizuka");
    app.Initialize();
    app.SetMessageBoxHook([](const QString&, const QString&, int) { return 1; });
    const QString paste = FromCp932(MakeLongText(32767, false));

    std::vector<double> open, pasted, lookup, floorPaste;
    for (int r = 0; r < rounds; ++r) {
        auto form = std::make_unique<TForm1>(&app);
        Form1 = form.get();
        form->show();
        Until([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
        QElapsedTimer settle; // let the first frame settle
        settle.start();
        Until([&] { return settle.elapsed() > 200; });
        QComboBox* combo = form->ComboBox;

        PaintWatch list(combo->view()->viewport());
        auto t0 = Clock::now();
        combo->showPopup();
        Until([&] { return list.painted > 0; });
        open.push_back(Ms(t0, Clock::now()));
        combo->hidePopup();
        Until([&] { return !combo->view()->isVisible(); });

        QGuiApplication::clipboard()->setText(paste);
        PaintWatch box(combo->lineEdit());
        combo->lineEdit()->setFocus();
        t0 = Clock::now();
        combo->lineEdit()->paste();
        Until([&] { return box.painted > 0; });
        pasted.push_back(Ms(t0, Clock::now()));

        t0 = Clock::now();
        form->Button2->click();
        lookup.push_back(Ms(t0, Clock::now()));
        Form1 = nullptr;

        // The toolkit's own cost of such a paste: a bare line edit of the combo's size
        // and font in a window of its own.
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setFont(combo->font());
        edit->setGeometry(combo->geometry());
        window.resize(form->size());
        window.show();
        Until([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        PaintWatch bare(edit);
        edit->setFocus();
        t0 = Clock::now();
        edit->paste();
        Until([&] { return bare.painted > 0; });
        floorPaste.push_back(Ms(t0, Clock::now()));
    }
    std::printf("\nSite box with 100 000 sites: medians of %d rounds\n", rounds);
    Print("first opening of the drop-down list", open, 100);
    // The paste is bounded by the toolkit's own layout of so long a line (the floor
    // below); the bound says the window never freezes.
    Print("paste of 32 767 characters, until painted", pasted, 1000);
    Print("lookup of the pasted text", lookup, 100);
    std::printf("%-44s %9.1f ms  (the toolkit's floor of the paste)\n",
                "paste into a bare line edit, until painted", Median(floorPaste));
    std::filesystem::remove_all(dir);
    return 0;
}
