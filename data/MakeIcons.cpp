// Writes the program icon as PNG files for the hicolor icon theme, scaled up from the
// 16 x 16 picture pixel for pixel (nearest neighbour), so the big icons stay crisp.
//
// It needs no display: the pictures are drawn in memory.
//
// Usage: mizuka_icons OUTPUT_FOLDER SIZE...   writes OUTPUT_FOLDER/SIZE.png

#include <QImage>

#include <cstdio>

#include "Pictures.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QImage icon = mizuka::MainIconImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0 || size % icon.width() != 0) {
            std::fprintf(stderr, "%s: size %s is not a multiple of %d\n", argv[0], argv[i],
                         icon.width());
            return 2;
        }
        const QString file = folder + QLatin1Char('/') + QString::number(size) + ".png";
        const QImage scaled =
            icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!scaled.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
