// The toolkit's floor for the start-up benchmark: a Qt Widgets program that shows one
// empty window with the main bar's client area and does nothing else.
//
// With "--text" the window also shows one label of Japanese text, which makes Qt load
// fontconfig, FreeType and a Japanese font: the floor of any window that draws text,
// used to tell the toolkit's font cost from the program's own.

#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Mizuka floor"));
    window.setFixedSize(830, 61);
    if (text) {
        // "全角 住所" (full-width, address)
        auto* label = new QLabel(QStringLiteral("\u5168\u89D2 \u4F4F\u6240"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}
