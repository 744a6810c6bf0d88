// The toolkit's floors for the start-up benchmark, Qt Widgets programs that show one
// window with the main bar's client area (830 x 61) and do nothing else:
//
//   mizuka_floor                 an empty window
//   mizuka_floor --text          the same with one label of Japanese text
//   mizuka_floor --text-floor [PROPORTIONAL FIXED]
//                                the "text floor": the bar's captions painted with
//                                QPainter at first paint, at their places, in the bar's
//                                two faces (12 and 11 pixels) requested directly by the
//                                names of the installed faces; no widgets besides the
//                                window. The least any program drawing that bar must do.

#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace {

struct Caption {
    int x, y;
    bool fixed;
    const char* text;
};

// The bar's captions as drawn (accelerator marks removed), at their controls' places.
constexpr Caption kCaptions[] = {
    {4, 24, false, "ID ："},      {0, 40, false, "ﾊﾟｽ："},         {1, 2, false, "Get!"},
    {30, 21, false, "Id(I)"},     {29, 40, false, "ﾊﾟｽﾜｰﾄﾞ(P)"},   {128, 0, false, "住所"},
    {302, 0, false, "氏名"},      {388, 0, false, "連絡先"},       {596, 0, false, "会社名"},
    {776, 8, false, "入力..."},   {776, 32, false, "全角(I)>>"},   {427, 36, false, "＠"},
    {128, 19, true, "〒"},        {128, 36, true, "全住所(A)"},    {185, 36, true, "区・市"},
    {185, 19, true, "都道府県"},  {232, 19, true, "町～"},         {232, 36, true, "ﾏﾝｼｮﾝ名"},
    {302, 16, true, "名前(N)"},   {302, 32, true, "氏"},           {334, 32, true, "名"},
    {500, 16, true, "電話(T)"},   {500, 32, true, "携帯(K)"},      {540, 16, true, "URL"},
    {540, 32, true, "その他"},    {388, 16, true, "Email(E)"},     {596, 16, true, "会社名"},
    {596, 32, true, "部署名"},    {724, 16, true, "FAX"},          {684, 16, true, "電話"},
    {724, 32, true, "E-mail"},    {636, 32, true, "課名"},         {684, 32, true, "URL"},
    {388, 32, true, "Email"},     {439, 32, true, "ﾌﾟﾛﾊﾞｲﾀﾞ"},
};

class TextFloor : public QWidget {
public:
    TextFloor(const QString& proportional, const QString& fixed) {
        prop_.setFamily(proportional);
        prop_.setPixelSize(12);
        fixed_.setFamily(fixed);
        fixed_.setPixelSize(11);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 128, 0));
        for (const Caption& c : kCaptions) {
            p.setFont(c.fixed ? fixed_ : prop_);
            p.drawText(c.x + 2, c.y + 13, QString::fromUtf8(c.text));
        }
    }

private:
    QFont prop_, fixed_;
};

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    QApplication app(argc, argv);
    if (std::strcmp(mode, "--text-floor") == 0) {
        TextFloor window(QString::fromUtf8(argc > 2 ? argv[2] : "IPAPGothic"),
                         QString::fromUtf8(argc > 3 ? argv[3] : "IPAGothic"));
        window.setWindowTitle(QStringLiteral("Mizuka floor"));
        window.setFixedSize(830, 61);
        window.show();
        return app.exec();
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Mizuka floor"));
    window.setFixedSize(830, 61);
    if (std::strcmp(mode, "--text") == 0) {
        // "全角 住所" (full-width, address)
        auto* label = new QLabel(QStringLiteral("\u5168\u89D2 \u4F4F\u6240"), &window);
        label->move(8, 8);
    }
    window.show();
    return app.exec();
}
