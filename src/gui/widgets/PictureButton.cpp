#include "gui/widgets/PictureButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace mizuka {

TPictureButton::TPictureButton(QWidget* parent) : QToolButton(parent) {}

void TPictureButton::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    update();
}

QPoint TPictureButton::GlyphOrigin() const {
    // An odd gap is rounded up: a 30-wide button with a 23-wide picture gives (7 + 1) / 2 = 4,
    // leaving 3 on the right.
    const QPoint centred((width() - glyph_.width() + 1) / 2, (height() - glyph_.height() + 1) / 2);
    return isDown() ? centred + QPoint(1, 1) : centred;
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option); // the face and frame only
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(GlyphOrigin(), glyph_);
    // Reached by Tab, it shows that it has the focus as the other buttons do.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace mizuka
