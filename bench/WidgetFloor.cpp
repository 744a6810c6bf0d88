// The widget floor of the start-up benchmark: a Qt Widgets program that shows the main
// bar's 40 widgets, built from the bar's own layout with the same classes, captions,
// faces and geometry, and does nothing else: no profile, no password file, no settings
// window, no menus or keys. What any Qt Widgets program with this bar must cost.

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include "gui/desktop/Fonts.h"
#include "gui/widgets/AutoSize.h"
#include "gui/widgets/GroupFrameStyle.h"
#include "ui_FrmMizuka.h"

namespace {

// The layout binds its clicks to these names; here they do nothing.
class BareBar : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    BareBar() {
        setFont(mizuka::BarFont());
        setupUi(this);
        const QFont fixed = mizuka::FixedFont(11);
        for (QGroupBox* box : Panel1->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            for (QPushButton* button : box->findChildren<QPushButton*>())
                button->setFont(fixed);
        mizuka::UseEtchedGroupFrames(Panel1, this);
        Button3->setFont(fixed);
        Button4->setFont(fixed);
        Label3->setFont(mizuka::ProportionalFont(11));
        mizuka::WidenLabelsToText(this);
        setWindowTitle(QStringLiteral("Mizuka widget floor"));
    }

public slots:
    void Button2Click() {}
    void idClick() {}
    void pdClick() {}
    void SpeedButton1Click() {}
    void inflagClick() {}
    void Button19Click() {}
    void Button5Click() {}
    void Button9Click() {}
    void Button10Click() {}
    void Button7Click() {}
    void Button8Click() {}
    void Button30Click() {}
    void Button11Click() {}
    void Button14Click() {}
    void Button29Click() {}
    void Button13Click() {}
    void Button3Click() {}
    void Button4Click() {}
    void Button16Click() {}
    void Button20Click() {}
    void Button21Click() {}
    void Button22Click() {}
    void Button15Click() {}
    void Button31Click() {}
    void Button35Click() {}
    void Button33Click() {}
    void Button36Click() {}
    void Button32Click() {}
    void Button34Click() {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        Panel1->setGeometry(rect());
        QWidget::resizeEvent(event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    mizuka::RegisterFontSubstitutes();
    BareBar bar;
    bar.show();
    return app.exec();
}

#include "WidgetFloor.moc"
