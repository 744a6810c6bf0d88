#include "gui/desktop/CommandLine.h"

#include <cstdio>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace mizuka {

namespace {

void Print(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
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
    parser.setApplicationDescription(QStringLiteral(
        "Puts your address, name, contact and company details on the clipboard with one "
        "click.\nAny other argument is ignored."));
    // Own options instead of addHelpOption(): that one also offers --help-all with Qt's
    // options, and Qt never sees the arguments here.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    // Carried out by the running copy (FillCommand.h); listed here for --help.
    const QCommandLineOption fill(QStringLiteral("fill"),
                                  QStringLiteral("Fills the window that has the focus with the "
                                                 "fill sequence <name> (入力手順), in the running "
                                                 "Mizuka."),
                                  QStringLiteral("name"));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption fillNext(QStringLiteral("fill-next"),
                                      QStringLiteral("Puts the next item of the fill sequence "
                                                     "<name> on the clipboard, one item per "
                                                     "call, where keys cannot be sent."),
                                      QStringLiteral("name"));
    parser.addOption(fill);
    parser.addOption(fillNext);
    // Unknown options make parse() report an error; they are ignored like any argument.
    (void)parser.parse(arguments);

    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Without an application object the parser cannot know the program's name.
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("mizuka"));
        Print(text);
        return 0;
    }
    if (parser.isSet(version)) {
        Print(QStringLiteral("mizuka " MIZUKA_VERSION "\n"));
        return 0;
    }
    return std::nullopt;
}

} // namespace mizuka
