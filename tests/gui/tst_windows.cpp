// The windows themselves: closing the main bar, when the settings window is made, the
// layout, fonts and pictures, and the site button's picture.

#include <QAbstractButton>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui/Application.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "text/TextForms.h"
#include "gui/widgets/Pictures.h"
#include "Windows.h"

using namespace mizuka;
using testsupport::SetFace;

namespace {

using Session = testsupport::Windows;

} // namespace

class TestWindows : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    // ---- windows ----
    void mainFormCloseEndsRunWhileSettingsAreVisible() {
        QTemporaryDir dir;
        Application->SetExeNameForTesting(NativePath(dir.path().toStdString() + "/mizuka"));
        bool ended = false;
        {
            TApplication app; // shares the toolkit with the test's own application object
            app.Initialize();
            app.CreateForm(Form1);
            app.CreateForm(Form2);
            QTimer::singleShot(0, [] {
                Form1->Button17->click();
                QVERIFY(Form2->isVisible());
                Form1->close();
            });
            QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // not reached
            app.Run();
            ended = !Form1->isVisible();
        }
        Form1 = nullptr;
        Form2 = nullptr;
        QVERIFY(ended);
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/mizuka.INI"))); // nothing saved
    }

    // The settings window is made right after the bar's first frame, before the first
    // input event if that comes sooner, and whenever something wants it before then; it
    // then holds the profile as when it was made with the bar.
    void settingsWindowMadeAfterTheFirstFrame_data() {
        QTest::addColumn<QString>("first");
        QTest::newRow("the first frame") << "frame";
        QTest::newRow("a key before the first frame") << "key";
        QTest::newRow("a copy item wanted before the first frame") << "copy";
        QTest::newRow("入力... clicked before the first frame") << "click";
    }
    void settingsWindowMadeAfterTheFirstFrame() {
        QFETCH(QString, first);
        testsupport::Windows windows;
        windows.WriteProfile("[全角]\r\nPostn=123-4567\r\n");
        Application->SetExeNameForTesting(NativePath(windows.Exe()));
        TApplication app; // shares the toolkit with the test's own application object
        app.SetExeNameForTesting(NativePath(windows.Exe())); // the windows take its profile
        app.CreateForm(Form1);
        int made = 0;
        Form1->MakeSettingsLater([&app, &made] {
            ++made;
            app.CreateForm(Form2);
        });
        QCOMPARE(made, 0);
        QVERIFY(Form2 == nullptr);
        if (first == QLatin1String("frame")) {
            Form1->show();
            QTRY_VERIFY(Form2 != nullptr);
        } else if (first == QLatin1String("key")) {
            QTest::keyClick(Form1->ComboBox, Qt::Key_A);
            QVERIFY(Form2 != nullptr);
        } else if (first == QLatin1String("copy")) {
            COMPARE_TEXT(Form1->CopyText(Form1->Button1, 1, TextForm::AsIs),
                         QStringLiteral("123-4567"));
        } else {
            Form1->Button17->click();
            QVERIFY(Form2 != nullptr && Form2->isVisible());
        }
        COMPARE_TEXT(Form2->zPostNum->text(), QStringLiteral("123-4567"));
        // Made once, whatever wants it later.
        Form1->FinishStart();
        QCOMPARE(Form1->CopySource(Form1->Button1), Form2->zPostNum);
        QCOMPARE(made, 1);
        Form1->hide();
        Form2->hide();
        Form1 = nullptr;
        Form2 = nullptr;
    }

    void layoutFontsAndPictures() {
        Session s;
        s.Start();
        COMPARE_TEXT(Form1->windowTitle(), QStringLiteral("Mizuka!"));
        QCOMPARE(Form1->size(), QSize(830, 61));
        QCOMPARE(Form1->pos(), QPoint(141, 106));
        COMPARE_TEXT(Form2->windowTitle(), QStringLiteral("データ設定"));
        QCOMPARE(Form2->pos(), QPoint(206, 152));
        QVERIFY(!Form2->cEmail->isVisibleTo(Form2));
        QVERIFY(!Form1->Edit1->isVisibleTo(Form1));
        COMPARE_TEXT(Form1->ComboBox->currentText(), QString());
        // The "＠" between "Email" and "ﾌﾟﾛﾊﾞｲﾀﾞ" is covered by neither.
        const QRect at(Form1->Label3->mapTo(Form1, QPoint(0, 0)), Form1->Label3->size());
        QVERIFY(!at.intersects(Form1->Button3->geometry()));
        QVERIFY(!at.intersects(Form1->Button4->geometry()));

        const std::tuple<QWidget*, const char*, int> fonts[] = {
            {Form1->Button2, "ＭＳ Ｐゴシック", 12},   {Form1->Button17, "ＭＳ Ｐゴシック", 12},
            {Form1->GroupBox3, "ＭＳ Ｐゴシック", 12}, {Form1->Button15, "ＭＳ ゴシック", 11},
            {Form1->Button3, "ＭＳ ゴシック", 11},     {Form1->Label3, "ＭＳ Ｐゴシック", 11},
            {Form2->zPostNum, "ＭＳ Ｐゴシック", 12},  {Form2->Button1, "ＭＳ Ｐゴシック", 12},
        };
        for (const auto& [w, family, px] : fonts) {
            w->ensurePolished();
            COMPARE_TEXT(w->font().family(), SetFace(QString::fromUtf8(family)));
            QCOMPARE(w->font().pixelSize(), px);
            // A Japanese face stands in, never a Chinese one.
            QVERIFY2(QFontInfo(w->font()).family().startsWith(QLatin1String("IPA")),
                     qPrintable(QFontInfo(w->font()).family()));
        }

        // Green behind the panel and inside a group box; buttons keep the style's face.
        const QImage shot = Form1->grab().toImage();
        const QRgb green = qRgb(0, 128, 0);
        QCOMPARE(shot.pixel(Form1->width() - 2, Form1->height() - 2), green);
        QCOMPARE(shot.pixel(Form1->GroupBox3->geometry().topLeft() + QPoint(63, 25)), green);
        QVERIFY(shot.pixel(Form1->Button17->geometry().center() + QPoint(0, 6)) != green);

        const QImage icon = MainIconImage();
        QCOMPARE(icon.size(), QSize(16, 16));
        const QImage site = SiteButtonImage();
        QCOMPARE(site.size(), QSize(23, 17));
        for (const auto& [image, allowed] :
             {std::pair{icon, QList<QRgb>{qRgb(255, 255, 0), qRgb(0, 0, 0)}},
              std::pair{site,
                        QList<QRgb>{qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(255, 0, 0)}}})
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QVERIFY(allowed.contains(image.pixel(x, y)));
        QCOMPARE(icon.pixel(0, 0), qRgb(255, 255, 0));
        const QImage glyph = SiteButtonGlyph();
        QCOMPARE(qAlpha(glyph.pixel(0, 16)), 0);
        QCOMPARE(glyph.pixel(0, 4), qRgb(255, 255, 0)); // the shaft starts at the left edge
        COMPARE_TEXT(Form1->SpeedButton1->accessibleName(), QStringLiteral("サイトを開く"));
        QVERIFY(!Form1->SpeedButton1->isCheckable());
    }

    // The site button draws its picture pixel for pixel: on the 23 x 17 button it covers
    // the button exactly, one pixel down and right while pressed, in its own colours.
    void siteButtonDrawsItsPicture_data() {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("up") << false;
        QTest::newRow("pressed") << true;
    }
    void siteButtonDrawsItsPicture() {
        QFETCH(bool, pressed);
        Session s;
        s.Start();
        auto* button = Form1->SpeedButton1;
        QCOMPARE(button->size(), QSize(23, 17));
        button->setDown(pressed);
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        button->setDown(false);
        const QImage glyph = SiteButtonGlyph();
        const QPoint origin = pressed ? QPoint(1, 1) : QPoint(0, 0);
        int drawn = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x) {
                const QPoint at = origin + QPoint(x, y);
                if (qAlpha(glyph.pixel(x, y)) == 0 || !shot.rect().contains(at)) continue;
                QVERIFY2(shot.pixel(at) == (glyph.pixel(x, y) | 0xFF000000u),
                         qPrintable(QStringLiteral("pixel %1,%2: %3")
                                        .arg(x)
                                        .arg(y)
                                        .arg(shot.pixel(at), 8, 16)));
                ++drawn;
            }
        QVERIFY(drawn > 60); // the arrow, the disc and the stroke
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestWindows, true)

#include "tst_windows.moc"
