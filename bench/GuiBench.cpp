// The main bar at scale, on the display: with a password file of 100 000 sites, every
// interaction a user starts first after the bar appears: the first opening of the
// drop-down list (until it has painted), Get! on an address that holds the last site's
// name, Get! on a pasted text of 32 767 characters with the name at its end and without
// any (until the real "確認" box has painted), the copy menu of a copy button and 入力...
// (until painted). Also a paste of that text (bounded by the toolkit's own layout of so
// long a line, measured beside it in a bare line edit) and the memory that many lookups
// leave behind. Each round starts a fresh main bar, so every opening is a first one.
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

#include <fstream>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "BenchData.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"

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
    std::printf("%-48s %9.1f ms  < %.0f ms  %s\n", what, m, bound, m < bound ? "met" : "MISSED");
}

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Clicks `button` and returns the time until the modal box it opens has painted; the box
// is then closed with its OK button. 0 when no box opened.
double UntilBoxPainted(QAbstractButton* button) {
    auto t0 = Clock::now();
    double shown = 0;
    std::unique_ptr<PaintWatch> watch;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!watch) watch = std::make_unique<PaintWatch>(box);
        if (watch->painted == 0) return;
        shown = Ms(t0, Clock::now());
        poll.stop();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    t0 = Clock::now();
    button->click();
    poll.stop();
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char templ[] = "/tmp/mizuka-gui-bench-XXXXXX";
    if (!::mkdtemp(templ)) return 1;
    const std::string dir = templ;
    const auto values = ProfileValuesWithoutPasswordFile('1');
    WriteFile(dir + "/mizuka.INI", ProfileFileBytes(values));
    WriteFile(dir + "/password.dat", PasswordFileBytes(MakeSiteNames(100000)));

    TApplication app;
    Application = &app;
    app.SetExeNameForTesting(NativePath(dir + "/mizuka"));
    app.Initialize();
    const std::vector<std::string> names = MakeSiteNames(100000);
    const QString last = FromCp932(names.back());
    const QString url = QStringLiteral("https://www.") + last + QStringLiteral("/members/login");
    const QString noMatch = FromCp932(MakeLongText(32767, false));
    const QString withMatch = noMatch.left(noMatch.size() - last.size()) + last;

    std::vector<double> build2, open, getUrl, getLong, getNone, menu, settings, pasted, floorPaste;
    long grownKb = 0;
    for (int r = 0; r < rounds; ++r) {
        auto form = std::make_unique<TForm1>(&app);
        Form1 = form.get();
        auto b0 = Clock::now();
        auto form2 = std::make_unique<TForm2>(&app);
        build2.push_back(Ms(b0, Clock::now()));
        Form2 = form2.get();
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
        // From here: the lookups. The list view the toolkit makes when the list is first
        // opened (about a megabyte at 100 000 names) is the drop-down's, not a lookup's.
        const long startKb = ResidentKb();

        combo->setEditText(url);
        t0 = Clock::now();
        form->Button2->click();
        getUrl.push_back(Ms(t0, Clock::now()));
        combo->setEditText(withMatch);
        t0 = Clock::now();
        form->Button2->click();
        getLong.push_back(Ms(t0, Clock::now()));
        combo->setEditText(noMatch);
        getNone.push_back(UntilBoxPainted(form->Button2));

        // Lookups leave nothing behind: the resident memory after many of them.
        for (int i = 0; i < 20; ++i) {
            combo->setEditText(i % 2 ? url : withMatch);
            form->Button2->click();
        }
        grownKb = std::max(grownKb, ResidentKb() - startKb);

        // The copy menu of 〒, opened by the mouse.
        QAbstractButton* copy = form->Button1;
        const QPoint at = copy->rect().center();
        t0 = Clock::now();
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, copy->mapToGlobal(at));
        QApplication::sendEvent(copy, &press);
        std::unique_ptr<PaintWatch> menuWatch;
        Until([&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup && !menuWatch) menuWatch = std::make_unique<PaintWatch>(popup);
            return menuWatch && menuWatch->painted > 0;
        });
        menu.push_back(Ms(t0, Clock::now()));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

        PaintWatch shown(form2.get());
        t0 = Clock::now();
        form->Button17->click(); // 入力...
        Until([&] { return shown.painted > 0; });
        settings.push_back(Ms(t0, Clock::now()));
        form2->hide();

        QGuiApplication::clipboard()->setText(noMatch);
        PaintWatch box(combo->lineEdit());
        combo->lineEdit()->setFocus();
        combo->clearEditText();
        t0 = Clock::now();
        combo->lineEdit()->paste();
        Until([&] { return box.painted > 0; });
        pasted.push_back(Ms(t0, Clock::now()));
        const QFont comboFont = combo->font();
        const QRect comboRect = combo->geometry();
        const QSize formSize = form->size();
        Form2 = nullptr;
        form2.reset();
        Form1 = nullptr;
        form.reset();

        // The toolkit's own cost of such a paste: a bare line edit of the combo's size
        // and font in a window of its own.
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setFont(comboFont);
        edit->setGeometry(comboRect);
        window.resize(formSize);
        window.show();
        Until([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        PaintWatch bare(edit);
        edit->setFocus();
        t0 = Clock::now();
        edit->paste();
        Until([&] { return bare.painted > 0; });
        floorPaste.push_back(Ms(t0, Clock::now()));
    }
    std::printf("\nThe main bar with 100 000 sites: medians of %d rounds\n", rounds);
    Print("first opening of the drop-down list", open, 100);
    Print("Get! on an address", getUrl, 100);
    Print("Get! on 32 767 characters, found", getLong, 100);
    Print("Get! on 32 767 characters, the box painted", getNone, 100);
    Print("copy menu of a copy button, painted", menu, 100);
    Print("入力..., the settings window painted", settings, 100);
    // The paste is bounded by the toolkit's own layout of so long a line (the floor
    // below); the bound says the window never freezes.
    Print("paste of 32 767 characters, until painted", pasted, 1000);
    std::printf("%-48s %9.1f ms  (the toolkit's floor of the paste)\n",
                "paste into a bare line edit, until painted", Median(floorPaste));
    std::printf("%-48s %9.1f ms  (information: made right after the first frame)\n",
                "the settings window made", Median(build2));
    std::printf("%-48s %9ld kB  <= 1024 kB  %s\n", "memory left by 23 lookups (worst round)",
                grownKb, grownKb <= 1024 ? "met" : "MISSED");
    std::filesystem::remove_all(dir);
    return 0;
}
