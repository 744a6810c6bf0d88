// Writes the program icon for the hicolor icon theme, drawn from the 16 x 16 picture as
// the window icon is (MainIconImage), and as SVG the same tile as the large sizes.
//
// It needs no display: the pictures are drawn in memory.
//
// Usage: mizuka_icons OUTPUT_FOLDER ITEM...   where ITEM is a size (writes SIZE.png) or
//        "svg" (writes scalable.svg)

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

#include "gui/widgets/Pictures.h"

namespace {

constexpr int TileCells = mizuka::IconTileCells;

bool IsBlack(const QImage& icon, int x, int y) {
    return qGray(icon.pixel(x, y)) < 128;
}

// The same tile in SVG: one rectangle per run of black pixels in a row.
QByteArray TileSvg(const QImage& icon) {
    QByteArray path;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width();) {
            if (!IsBlack(icon, x, y)) {
                ++x;
                continue;
            }
            int run = 1;
            while (x + run < icon.width() && IsBlack(icon, x + run, y))
                ++run;
            path += QByteArray("M") + QByteArray::number(x + 1) + ' ' +
                    QByteArray::number(y + 1) + 'h' + QByteArray::number(run) + "v1h-" +
                    QByteArray::number(run) + 'z';
            x += run;
        }
    }
    const QByteArray n = QByteArray::number(TileCells);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " +
           n + ' ' + n + "\">\n"
           "  <title>Mizuka</title>\n"
           "  <rect x=\"1\" y=\"1\" width=\"16\" height=\"16\" rx=\"1\" fill=\"#ffff00\"/>\n"
           "  <path fill=\"#000000\" shape-rendering=\"crispEdges\" d=\"" + path + "\"/>\n"
           "</svg>\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SIZE|svg...\n", argv[0]);
        return 2;
    }
    const QImage icon = mizuka::MainIconImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QByteArray item(argv[i]);
        if (item == "svg") {
            QFile file(folder + QStringLiteral("/scalable.svg"));
            if (!file.open(QIODevice::WriteOnly) || file.write(TileSvg(icon)) < 0) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file.fileName()));
                return 1;
            }
            continue;
        }
        const QImage image = mizuka::MainIconImage(item.toInt());
        if (image.isNull()) {
            std::fprintf(stderr, "%s: no icon of size %s (a multiple of %d below %d)\n",
                         argv[0], argv[i], icon.width(), mizuka::IconSmallestTile);
            return 2;
        }
        const QString file = folder + QLatin1Char('/') + QString::number(item.toInt()) + ".png";
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
