#include "gui/desktop/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace mizuka {

namespace {

const QStringList& ProportionalStandIns() {
    static const QStringList faces = {
        QStringLiteral("IPAPGothic"),       QStringLiteral("IPA Pゴシック"),
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Source Han Sans JP"),
        QStringLiteral("VL PGothic"),       QStringLiteral("TakaoPGothic"),
        QStringLiteral("IPAGothic"),
    };
    return faces;
}

const QStringList& FixedStandIns() {
    static const QStringList faces = {
        QStringLiteral("IPAGothic"),
        QStringLiteral("IPAゴシック"),
        QStringLiteral("Noto Sans Mono CJK JP"),
        QStringLiteral("VL Gothic"),
        QStringLiteral("TakaoGothic"),
        QStringLiteral("Noto Sans CJK JP"),
    };
    return faces;
}

// The face to ask for: the named one where it is installed; where it is missing, the
// first installed stand-in by its own name. Asking for a missing face makes the font
// database try each substitute and query fallbacks per face and script, which costs
// start-up time for the same glyphs.
QString InstalledFace(const QString& named, const QStringList& standIns) {
    if (QFontDatabase::hasFamily(named)) return named;
    for (const QString& face : standIns)
        if (QFontDatabase::hasFamily(face)) return face;
    return named; // the substitutes and the fallbacks decide
}

QFont FaceAt(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

void RegisterFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), ProportionalStandIns());
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), ProportionalStandIns());
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), FixedStandIns());
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), FixedStandIns());
}

QFont ProportionalFont(int pixels) {
    static const QString face = InstalledFace(QStringLiteral("ＭＳ Ｐゴシック"), ProportionalStandIns());
    return FaceAt(face, pixels);
}

QFont BarFont() {
    return ProportionalFont(12);
}

QFont FixedFont(int pixels) {
    static const QString face = InstalledFace(QStringLiteral("ＭＳ ゴシック"), FixedStandIns());
    return FaceAt(face, pixels);
}

} // namespace mizuka
