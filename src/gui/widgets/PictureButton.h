#pragma once
// A button that shows a small picture pixel for pixel: centred on the button, never
// scaled or smoothed, and moved one pixel down and right while pressed, as a flat picture
// button draws its glyph. The toolkit's own icon drawing would squeeze the picture into
// the space inside the frame and blend its colours.

#include <QImage>
#include <QToolButton>

namespace mizuka {

class TPictureButton : public QToolButton {
    Q_OBJECT

public:
    explicit TPictureButton(QWidget* parent = nullptr);

    void SetGlyph(const QImage& glyph);
    const QImage& Glyph() const { return glyph_; }
    // Where the picture's top-left pixel is drawn.
    QPoint GlyphOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage glyph_;
};

} // namespace mizuka
