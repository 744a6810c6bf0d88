#include "gui/desktop/DisplayGuard.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QString>

#include "gui/desktop/CommandLineTexts.h"

namespace mizuka {

namespace {

// A message held back while the platform plugin is being chosen.
struct HeldMessage {
    QtMsgType type;
    std::string category, file, function;
    int line;
    QString text;
};

QtMessageHandler g_previous = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

// The display variables as the user set them, control characters left out.
std::string Describe(const char* name) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        return std::string(name) + InMessageLanguage(" unset", " は未設定");
    std::string shown = std::string(name) + "=\"";
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            shown += c;
    return shown + "\"";
}

[[noreturn]] void CannotOpenDisplay() {
    std::string line = InMessageLanguage("mizuka: cannot open the display",
                                         "mizuka: ディスプレイを開けません");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        line += InMessageLanguage(" (neither DISPLAY nor WAYLAND_DISPLAY is set)",
                                  "（DISPLAY も WAYLAND_DISPLAY も設定されていません）");
    else
        line += InMessageLanguage(" (", "（") + Describe("DISPLAY") + ", " +
                Describe("WAYLAND_DISPLAY") + InMessageLanguage(")", "）");
    line += "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Qt is half set up: end without running its destructors.
    std::_Exit(1);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt's own explanation of the failure, ending in an abort: one line instead.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin")))
        CannotOpenDisplay();
    // What the platform plugins say while they try the displays is kept until it is clear
    // whether the start fails.
    if (type != QtFatalMsg && g_held != nullptr) {
        g_held->push_back({type, context.category ? context.category : "",
                           context.file ? context.file : "",
                           context.function ? context.function : "", context.line, text});
        return;
    }
    g_previous(type, context, text);
}

} // namespace

std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv, const ApplicationMaker& make) {
    std::vector<HeldMessage> held;
    g_held = &held;
    g_previous = qInstallMessageHandler(Hold);
    auto app = make(argc, argv);
    qInstallMessageHandler(g_previous);
    g_held = nullptr;
    // The display opened: what the plugins said is passed on as Qt would have.
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(),
                                         m.category.c_str());
        g_previous(m.type, context, m.text);
    }
    return app;
}

} // namespace mizuka
