#pragma once
// A frame filled with one solid colour of its own. The colour is not put in the palette,
// because a palette reaches every child: the styles derive button outlines and shading
// from the window colour, and the buttons on the panel keep the style's own face.

#include <QColor>
#include <QFrame>

namespace mizuka {

class TPanel : public QFrame {
    Q_OBJECT
    // Written by the generated layout code, hence the toolkit's naming.
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit TPanel(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{Qt::transparent};
};

} // namespace mizuka
