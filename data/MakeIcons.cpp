// Writes the program icon for the hicolor icon theme, drawn from the 16 x 16 picture:
//
// - small sizes (up to 48 px) are the picture scaled up pixel for pixel (nearest
//   neighbour), a full yellow square as in the window's title bar;
// - large sizes (64 px and up) and the scalable SVG put the picture on a transparent
//   background, as a yellow tile with rounded corners and a margin of one picture pixel
//   in 18, so docks and software centres show it like their other icons. Each picture
//   pixel is a whole number of device pixels in the PNGs, so they stay sharp.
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

#include "Pictures.h"

namespace {

constexpr int SmallestTile = 64;
constexpr int TileCells = 18; // the picture's 16 pixels and a margin of one on each side

bool IsBlack(const QImage& icon, int x, int y) {
    return qGray(icon.pixel(x, y)) < 128;
}

QImage SmallIcon(const QImage& icon, int size) {
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage TileIcon(const QImage& icon, int size) {
    const int cell = size / TileCells;
    const int grid = cell * icon.width();
    const int margin = (size - grid) / 2;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 0));
    p.drawRoundedRect(QRectF(margin, margin, grid, grid), cell, cell);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::black);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (IsBlack(icon, x, y))
                p.drawRect(margin + x * cell, margin + y * cell, cell, cell);
    return image;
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
        const int size = item.toInt();
        const bool tile = size >= SmallestTile;
        if (size <= 0 || (!tile && size % icon.width() != 0)) {
            std::fprintf(stderr, "%s: size %s is not a multiple of %d\n", argv[0], argv[i],
                         icon.width());
            return 2;
        }
        const QString file = folder + QLatin1Char('/') + QString::number(size) + ".png";
        const QImage image = tile ? TileIcon(icon, size) : SmallIcon(icon, size);
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
