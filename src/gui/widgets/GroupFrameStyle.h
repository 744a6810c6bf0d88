#pragma once
// Draws a group box's frame as an etched line only. Some styles fill the inside of the
// frame with a translucent shade; on the main bar the group boxes must show the panel's
// green as it is.

#include <QProxyStyle>

class QGroupBox;

namespace mizuka {

class TGroupFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Gives every group box directly on `panel` that frame. The style object is a child of
// `owner`, created after the panel so that it outlives the boxes.
void UseEtchedGroupFrames(QWidget* panel, QObject* owner);

} // namespace mizuka
