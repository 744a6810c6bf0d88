/*
 * Builds the pictures from rows of letters and derives the larger icons from them. The rows become
 * an indexed image on a shared palette; the sized icon is either that image enlarged or a tile
 * redrawn cell by cell, depending on the size. The window icon wraps this in an icon engine that
 * holds no pixels and draws a member of the size family on each request. Nothing here keeps state
 * apart from the constant palette.
 */
#include "gui/widgets/Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

namespace mizuka {

namespace {

// The standard 16-colour palette, in its usual order.
const QList<QRgb>& Palette16() {
    static const QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return palette;
}

// Positions in Palette16(), counted from 0; reordering the palette would recolour the pictures.
constexpr int Black = 0, Red = 9, Yellow = 11, White = 15;

// Builds an indexed image from rows of characters, one per pixel.
QImage FromRows(std::initializer_list<const char*> rows, int width) {
    // Each row must hold at least `width` characters, since row[x] is read without a length check.
    // Letters other than K, R and Y give white, so "W" is there only to be read.
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_Indexed8);
    image.setColorTable(Palette16());
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x) {
            int index = White;
            switch (row[x]) {
            case 'K':
                index = Black;
                break;
            case 'R':
                index = Red;
                break;
            case 'Y':
                index = Yellow;
                break;
            default:
                break;
            }
            // On an indexed image setPixel takes a palette index, not a colour.
            image.setPixel(x, y, static_cast<uint>(index));
        }
        ++y;
    }
    return image;
}

} // namespace

QImage MainIconImage() {
    return FromRows(
        {
            "YYYYYYYYYYYYYYYY",
            "YYYKKKKYYYYYYYYY",
            "YYKYYYYKYYYYYYYY",
            "YKYYYYYYKYYYKYYK",
            "YKYYKYKYYKYYKYKY",
            "KYYYYYYYYYKYKKYY",
            "KYYYYYYYYKYYKYYY",
            "KYYYYYYYYYKYKKYY",
            "KYYYYYYYYKYYKYKY",
            "YKYYYYYYKYYYKYYK",
            "YKYYYYYKYYYYYYYY",
            "YYKYYYKYYYYYYYYY",
            "YYYKKKYYYYYYYYYY",
            "YYYYKYYYYYYYYYYY",
            "YYYYKYYYYYYYYYYY",
            "YYYYYYYYYYYYYYYY",
        },
        16);
}

QImage SiteButtonImage() {
    return FromRows(
        {
            "WWWWWWWWWWWWWWWYWWWWWWW",
            "WWWWWWWWWWWWWWWYYWWWWWW",
            "WWWWWWWWWWWWWWWYYYWWWWW",
            "YYYYYYYYYYYYYYYYYYYWWWW",
            "YYYYYYYYYYYYYYYYYYYYWWW",
            "YYYYYYYYYYYYYYYYYYYWWWW",
            "WWWWWWWWWWWWWWWYYYWWWWW",
            "WWWWWWWWWWWWWWWYYWWWWWW",
            "WWWWWWWWWWWWWWWYWWWWWWW",
            "WWWWRRRWWWWWWWWWWWWWWWW",
            "WWWRRRRRWWWWWWWWWWWWWWW",
            "WWRRRRRRRWWWWWWWWWWWWWW",
            "WWRRRRRRRWWWWWWWWWWWRRR",
            "WWRRRRRRRWWWWWWWWWWWWWW",
            "WWWRRRRRWWWWWWWWWWWWWWW",
            "WWWWRRRWWWWWWWWWWWWWWWW",
            "WWWWWWWWWWWWWWWWWWWWWWW",
        },
        23);
}

QImage SiteButtonGlyph() {
    // Converted first because an indexed image would take the clear pixel's value as a palette
    // index.
    QImage image = SiteButtonImage().convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which overwrites this very pixel. It is white here, so all white
    // pixels turn clear and the arrow, disc and stroke remain.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

namespace {

bool IsBlack(const QImage& icon, int x, int y) {
    // Yellow has a grey value of 215 and black 0, so 128 parts them clearly.
    return qGray(icon.pixel(x, y)) < 128;
}

QImage TileIcon(const QImage& icon, int size) {
    // Whole-number division keeps the cells even, and the margin takes up the rest: size 64 gives
    // cell 3, grid 48, margin 8; size 256 gives cell 14, grid 224, margin 16.
    const int cell = size / IconTileCells;
    const int grid = cell * icon.width();
    const int margin = (size - grid) / 2;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 0));
    p.drawRoundedRect(QRectF(margin, margin, grid, grid), cell, cell);
    // Only the rounded corners need smoothing; the black cells lie on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::black);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (IsBlack(icon, x, y))
                p.drawRect(margin + x * cell, margin + y * cell, cell, cell);
    return image;
}

} // namespace

QImage MainIconImage(int size) {
    const QImage icon = MainIconImage().convertToFormat(QImage::Format_RGB32);
    if (size >= IconSmallestTile)
        return TileIcon(icon, size);
    // 48 is three times 16 and passes; 40 leaves a remainder and gives a null image.
    if (size <= 0 || size % icon.width() != 0)
        return QImage();
    // The fast transformation repeats pixels without blending, so the edges stay hard.
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

namespace {

// The icon family drawn when a size is asked for and not kept: the window system takes
// every size once, when a window is made, and the program has no other use for them.
class MainIconEngine : public QIconEngine {
public:
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : IconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QPixmap pixmap(const QSize& want, QIcon::Mode, QIcon::State) override {
        // The smallest of the family that covers the size asked for, else the largest.
        int size = IconSizes[std::size(IconSizes) - 1];
        // Relies on IconSizes being in ascending order: 40 x 20 gives 48, and 300 x 300 finds no
        // match and keeps 256.
        for (int s : IconSizes) {
            if (s >= std::max(want.width(), want.height())) {
                size = s;
                break;
            }
        }
        return QPixmap::fromImage(MainIconImage(size));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The pixmap may differ in size from `rect`, and drawPixmap then scales it to fit.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // The engine has no members, so a new one is a full copy.
    QIconEngine* clone() const override { return new MainIconEngine; }
};

} // namespace

QIcon MainIcon() {
    // The QIcon takes ownership of the engine.
    return QIcon(new MainIconEngine);
}

} // namespace mizuka
