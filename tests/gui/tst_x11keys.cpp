// What a window receives for each key the fill sends on X11, against a real X server (run
// by in_xvfb.py): the keys and modifiers are written out here rather than taken from the
// keys' table, so that a wrong row (Return for Tab) is caught.

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "gui/fill/FillDesktop.h"
#include "TextCompare.h"

using namespace mizuka;

Q_DECLARE_METATYPE(mizuka::FillKey)

namespace {

// A window that notes every key pressed in it.
class KeyWindow : public QWidget {
public:
    QList<QKeyCombination> pressed;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift)
            pressed << QKeyCombination(e->modifiers(), Qt::Key(e->key()));
    }
    bool focusNextPrevChild(bool) override { return false; } // Tab comes as a key
};

} // namespace

class TestX11Keys : public QObject {
    Q_OBJECT

private slots:
    void eachStepKeyReachesTheWindow_data() {
        QTest::addColumn<FillKey>("key");
        QTest::addColumn<QKeyCombination>("want");
        QTest::newRow("paste: Ctrl+V") << FillKey::Paste << QKeyCombination(Qt::ControlModifier, Qt::Key_V);
        QTest::newRow("paste in a terminal: Shift+Insert")
            << FillKey::TerminalPaste << QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert);
        QTest::newRow("{TAB}: Tab") << FillKey::Tab << QKeyCombination(Qt::NoModifier, Qt::Key_Tab);
        QTest::newRow("{ENTER}: Return") << FillKey::Enter << QKeyCombination(Qt::NoModifier, Qt::Key_Return);
    }
    void eachStepKeyReachesTheWindow() {
        QFETCH(FillKey, key);
        QFETCH(QKeyCombination, want);
        std::unique_ptr<TFillDesktop> desktop = MakeX11Desktop();
        QVERIFY(desktop);
        KeyWindow window;
        window.setFocusPolicy(Qt::StrongFocus);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();
        QVERIFY(desktop->SendKey(key));
        QTRY_COMPARE_WITH_TIMEOUT(window.pressed.size(), 1, 5000);
        QCOMPARE(window.pressed.first(), want);
    }
};

QTEST_MAIN(TestX11Keys)
#include "tst_x11keys.moc"
