// The toolkit's floor for the start-up benchmark: a Qt Widgets program that shows one
// empty window with the main bar's client area and does nothing else.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Mizuka floor"));
    window.setFixedSize(830, 61);
    window.show();
    return app.exec();
}
