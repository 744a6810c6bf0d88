#include "gui/widgets/GroupFrameStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>

namespace mizuka {

void TGroupFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A dark line with a light one beside it, over whatever lies beneath. The top line
    // runs through the middle of the title and leaves a gap for it.
    QRect r = option->rect.adjusted(0, 0, -1, -1);
    painter->save();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget); box && !box->title().isEmpty()) {
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.subControls = SC_GroupBoxFrame | SC_GroupBoxLabel;
        const QRect label = proxy()->subControlRect(CC_GroupBox, &opt, SC_GroupBoxLabel, box);
        r.setTop(label.center().y());
        painter->setClipRegion(QRegion(option->rect.adjusted(-2, -label.height(), 2, 2)) -
                               QRegion(label.adjusted(-2, 0, 2, 0)));
    }
    painter->setPen(QColor(0, 0, 0, 96));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    painter->setPen(QColor(255, 255, 255, 96));
    painter->drawRect(r.adjusted(1, 1, 0, 0));
    painter->restore();
}

void UseEtchedGroupFrames(QWidget* panel, QObject* owner) {
    // A proxy of the application's own style, so everything else draws as before.
    auto* style = new TGroupFrameStyle(QApplication::style()->name());
    style->setParent(owner);
    for (QGroupBox* box : panel->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        box->setStyle(style);
}

} // namespace mizuka
