#include "gui/desktop/CommandLine.h"

#include <cstdio>
#include <string>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "gui/desktop/CommandLineTexts.h"

namespace mizuka {

namespace {

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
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
    return std::nullopt;
}

} // namespace mizuka
