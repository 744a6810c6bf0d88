#include "gui/desktop/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <climits>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "core/FileNames.h"
#include "gui/desktop/BrowserHostCommand.h"
#include "gui/desktop/CommandLineTexts.h"

namespace mizuka {

namespace {

void Print(const std::string& text, std::FILE* to = stdout) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// The folder of this program, every link resolved (the host is looked for beside it).
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string exe(path, std::size_t(n));
    return exe.substr(0, exe.rfind('/'));
}

int Answer(const CommandOutcome& outcome) {
    Print(outcome.out);
    Print(outcome.err, stderr);
    return outcome.status;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
    // The usual start has no arguments: nothing to parse, nothing to pay for.
    if (argc <= 1)
        return std::nullopt;

    QStringList arguments;
    arguments.reserve(argc);
    arguments << QStringLiteral("mizuka");
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Own options instead of addHelpOption(): that one also offers --help-all with Qt's
    // options, and Qt never sees the arguments here. The fill options are carried out by
    // the running copy (FillCommand.h); here they are only known, so that their values
    // are not taken for options.
    for (const OptionHelp& o : CommandLineOptions()) {
        QStringList names{QString::fromLatin1(o.longName)};
        if (o.shortName != nullptr) names.prepend(QString::fromLatin1(o.shortName));
        parser.addOption(QCommandLineOption(names, QString(),
                                            QString::fromLatin1(o.argument.In(TextLanguage::English))));
    }
    // Unknown options make parse() report an error; they are ignored like any argument.
    (void)parser.parse(arguments);

    if (parser.isSet(QStringLiteral("help"))) {
        Print(HelpText(MessageLanguage()));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        Print("mizuka " MIZUKA_VERSION "\n");
        return 0;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string config = xdg != nullptr ? xdg : "";
    if (parser.isSet(QStringLiteral("install-browser-host")))
        return Answer(InstallBrowserHost(ProgramFolder(), HomeFolder().bytes, config));
    if (parser.isSet(QStringLiteral("uninstall-browser-host")))
        return Answer(UninstallBrowserHost(HomeFolder().bytes, config));
    return std::nullopt;
}

} // namespace mizuka
