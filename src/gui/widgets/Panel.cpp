#include "gui/widgets/Panel.h"

#include <QPainter>
#include <QPaintEvent>

namespace mizuka {

TPanel::TPanel(QWidget* parent) : QFrame(parent) {}

void TPanel::setColor(const QColor& color) {
    color_ = color;
    // An opaque colour covers every pixel, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    update();
}

void TPanel::paintEvent(QPaintEvent* event) {
    if (color_.alpha() != 0) QPainter(this).fillRect(event->rect(), color_);
    QFrame::paintEvent(event);
}

} // namespace mizuka
