/*
 * Pictures are kept as rows of letters and turned into images on demand. FromRows maps each letter
 * to an index into the shared palette, giving an indexed image. SiteButtonGlyph and MainIcon build
 * on those images, one by keying out a colour, the other by going through a pixmap. Nothing but
 * the palette is kept between calls, so each call draws its picture afresh.
 */
#include "Pictures.h"

#include <QPixmap>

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

// Positions in Palette16, so reordering that list changes the colours drawn: entry 9 is (255, 0,
// 0), entry 11 is (255, 255, 0).
constexpr int Black = 0, Red = 9, Yellow = 11, White = 15;

// Builds an indexed image from rows of characters, one per pixel.
QImage FromRows(std::initializer_list<const char*> rows, int width) {
    // Each string must hold at least `width` characters, since the loop reads row[x] without
    // checking the length.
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
            // 'W' has no case of its own and keeps White, as does any unknown letter. White must
            // still be written, because a new QImage's pixels start uninitialised.
            default:
                break;
            }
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
    // An indexed image's setPixel takes a palette index; ARGB32 lets the loop write a colour with
    // alpha 0.
    QImage image = SiteButtonImage().convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which clears this pixel too; here it is a 'W', so white is keyed out.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

QIcon MainIcon() {
    // QPixmap needs the QGuiApplication to exist first; the QImage functions above do not.
    return QIcon(QPixmap::fromImage(MainIconImage()));
}

} // namespace mizuka
