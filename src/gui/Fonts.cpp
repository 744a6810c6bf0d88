#include "Fonts.h"

#include <QStringList>

namespace mizuka {

void RegisterFontSubstitutes() {
    const QStringList proportional = {
        QStringLiteral("IPAPGothic"),       QStringLiteral("IPA Pゴシック"),
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Source Han Sans JP"),
        QStringLiteral("VL PGothic"),       QStringLiteral("TakaoPGothic"),
        QStringLiteral("IPAGothic"),
    };
    // Qt tries the names in order, so the proportional Noto Sans CJK JP is reached only when none
    // of the faces before it is installed.
    const QStringList fixed = {
        QStringLiteral("IPAGothic"),
        QStringLiteral("IPAゴシック"),
        QStringLiteral("Noto Sans Mono CJK JP"),
        QStringLiteral("VL Gothic"),
        QStringLiteral("TakaoGothic"),
        QStringLiteral("Noto Sans CJK JP"),
    };
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), proportional);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), proportional);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), fixed);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), fixed);
}

namespace {

QFont FaceAt(const QString& family, int pixels) {
    QFont font(family);
    // A size in pixels stays the same whatever the screen's DPI.
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QFont ProportionalFont(int pixels) {
    return FaceAt(QStringLiteral("ＭＳ Ｐゴシック"), pixels);
}

QFont FixedFont(int pixels) {
    return FaceAt(QStringLiteral("ＭＳ ゴシック"), pixels);
}

} // namespace mizuka
