// A small program for the focused-field journey: a TFocusedField driven by lines on standard
// input, each answered with one line on standard output.
//
//   start, stop          starts or stops it ("ok")
//   ask PID              the kind of the focused object in that program (Password, Text,
//                        Unknown)
//   show                 shows a window of its own with a text and a password field
//                        ("window ID"), for the toolkit's own report of them
//   focus text|password  gives one of them the focus ("ok")
//   gap                  the longest time the event loop was held up since the last "gap",
//                        in milliseconds, and how long the longest start took

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "gui/desktop/FocusedField.h"

using namespace mizuka;

namespace {

QString Name(FieldKind k) {
    switch (k) {
    case FieldKind::Password:
        return QStringLiteral("Password");
    case FieldKind::Text:
        return QStringLiteral("Text");
    case FieldKind::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TFocusedField field;
    QWidget window;
    window.setWindowTitle(QStringLiteral("focus-probe"));
    auto* form = new QFormLayout(&window);
    auto* text = new QLineEdit(&window);
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("ID"), text);
    form->addRow(QStringLiteral("パスワード"), password);

    // A timer every 5 ms: the longest gap between two of its calls is the longest hold-up.
    QElapsedTimer beat;
    qint64 longestGap = 0, longestStart = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, beat.restart()); });
    beat.start();
    ticker.start(5);

    QTextStream out(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            app.quit();
            return;
        }
        const QStringList words = QString::fromUtf8(line).simplified().split(u' ');
        const QString verb = words.value(0);
        if (verb == QLatin1String("start")) {
            QElapsedTimer t;
            t.start();
            field.Start();
            longestStart = std::max(longestStart, t.elapsed());
            out << "ok\n";
        } else if (verb == QLatin1String("stop")) {
            field.Stop();
            out << "ok\n";
        } else if (verb == QLatin1String("ask")) {
            out << Name(field.Focused(words.value(1).toLongLong())) << '\n';
        } else if (verb == QLatin1String("show")) {
            window.show();
            out << "window " << window.winId() << '\n';
        } else if (verb == QLatin1String("focus")) {
            (words.value(1) == QLatin1String("password") ? password : text)->setFocus();
            out << "ok\n";
        } else if (verb == QLatin1String("gap")) {
            out << longestGap << ' ' << longestStart << '\n';
            longestGap = 0;
        } else {
            out << "unknown " << verb << '\n';
        }
        out.flush();
    });
    return app.exec();
}
