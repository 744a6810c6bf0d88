// The user's acts during a fill, against a real X server (run by in_xvfb.py): the keys the
// fill announced and sent through XTest are its own; every other key press and every button
// press is the user's, also from xdotool, whose events come through the same XTest device;
// a release is no act; an announced key that never came is forgotten after a second;
// nothing is seen while stopped, also when stopped by the first act.

#include <functional>
#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <X11/extensions/XTest.h>
#include <X11/Xlib.h>

#include "gui/fill/UserInput.h"
#include "TextCompare.h"

using namespace mizuka;

namespace {

const QString KeyPressed = QStringLiteral("キーが押されました");
const QString ButtonPressed = QStringLiteral("マウスのボタンが押されました");
const QString WheelTurned = QStringLiteral("マウスのホイールが回されました");

} // namespace

class TestUserInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void actsOfTheUser_data();
    void actsOfTheUser();
    void stoppedByTheFirstAct();

private:
    Display* XDisplay() const;
    // "+Control_L -v": keysyms pressed (+) or let go (-), as keycodes.
    std::vector<KeyEvent> Keys(const QString& text) const;
    void Step(const QString& step);
    void Xdotool(const QStringList& args);

    std::unique_ptr<TUserInput> input_;
    QStringList seen_;
};

Display* TestUserInput::XDisplay() const {
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

void TestUserInput::initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "run it in_xvfb.py");
    input_ = TUserInput::MakeX11();
    QVERIFY2(input_ != nullptr, "Xvfb has XInput 2.2");
    connect(input_.get(), &TUserInput::UserActed, this,
            [this](const QString& what) { seen_ << what; });
}

void TestUserInput::cleanup() {
    input_->Stop();
    seen_.clear();
}

std::vector<KeyEvent> TestUserInput::Keys(const QString& text) const {
    std::vector<KeyEvent> keys;
    for (const QString& k : text.split(u' ', Qt::SkipEmptyParts)) {
        const KeySym sym = XStringToKeysym(k.mid(1).toLatin1().constData());
        keys.push_back({XKeysymToKeycode(XDisplay(), sym), k.startsWith(u'+')});
        if (keys.back().keycode == 0) qFatal("no keycode for %s", qPrintable(k));
    }
    return keys;
}

void TestUserInput::Xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QVERIFY2(p.waitForFinished(10000) && p.exitCode() == 0, qPrintable(args.join(u' ')));
}

// expect KEYS (announced), send KEYS (through XTest on the toolkit's connection, as the
// fill sends them), xdotool ARGS, wait MS, stop, start.
void TestUserInput::Step(const QString& step) {
    const QString verb = step.section(u' ', 0, 0), rest = step.section(u' ', 1);
    if (verb == QLatin1String("expect")) {
        input_->ExpectOwn(Keys(rest));
    } else if (verb == QLatin1String("send")) {
        for (const KeyEvent& k : Keys(rest))
            XTestFakeKeyEvent(XDisplay(), k.keycode, k.press, CurrentTime);
        XSync(XDisplay(), False);
    } else if (verb == QLatin1String("xdotool")) {
        Xdotool(rest.split(u' '));
    } else if (verb == QLatin1String("wait")) {
        QTest::qWait(rest.toInt());
    } else if (verb == QLatin1String("stop")) {
        input_->Stop();
    } else if (verb == QLatin1String("start")) {
        input_->Start();
    } else {
        QFAIL(qPrintable(u"unknown step "_qs + step));
    }
}

void TestUserInput::actsOfTheUser_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("acts");
    const QString paste = QStringLiteral("+Control_L +v -v -Control_L");
    QTest::newRow("the fill's own paste")
        << QStringList{"expect " + paste, "send " + paste} << QStringList{};
    QTest::newRow("the same keys from xdotool")
        << QStringList{"xdotool key ctrl+v"} << QStringList{KeyPressed, KeyPressed};
    QTest::newRow("a key between the fill's own")
        << QStringList{"expect " + paste, "send +Control_L +v", "xdotool key a",
                       "send -v -Control_L"}
        << QStringList{KeyPressed};
    QTest::newRow("the fill's keys in another order")
        << QStringList{"expect +Tab -Tab", "send +Return -Return"} << QStringList{KeyPressed};
    QTest::newRow("a click") << QStringList{"xdotool click 1"} << QStringList{ButtonPressed};
    QTest::newRow("the wheel") << QStringList{"xdotool click 5"} << QStringList{WheelTurned};
    // The user lets go of a key held since before the fill.
    QTest::newRow("a release alone")
        << QStringList{"expect +Shift_L", "send +Shift_L", "xdotool keyup shift"} << QStringList{};
    QTest::newRow("an announced key that never came")
        << QStringList{"expect +Tab -Tab", "wait 1100", "xdotool key Tab"}
        << QStringList{KeyPressed};
    QTest::newRow("a key while stopped")
        << QStringList{"stop", "xdotool key a", "xdotool click 1", "start"} << QStringList{};
}

void TestUserInput::actsOfTheUser() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, acts);
    input_->Start();
    QVERIFY(input_->Watching());
    for (const QString& step : steps) {
        Step(step);
        if (QTest::currentTestFailed()) return;
    }
    // A last click marks the end: everything before it has been read once it is seen.
    Xdotool({QStringLiteral("click"), QStringLiteral("3")});
    const qsizetype clicks = acts.count(ButtonPressed) + 1;
    QTRY_VERIFY(seen_.count(ButtonPressed) == clicks);
    seen_.removeLast();
    COMPARE_TEXT(seen_, acts);
}

// The fill stops at the first act, from the slot: the rest of what was read is dropped.
void TestUserInput::stoppedByTheFirstAct() {
    TUserInput* input = input_.get();
    const auto stop = connect(input, &TUserInput::UserActed, input, &TUserInput::Stop);
    input->Start();
    Xdotool({QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QTRY_VERIFY(!input->Watching());
    QTest::qWait(100);
    disconnect(stop);
    COMPARE_TEXT(seen_, QStringList{KeyPressed});
}

QTEST_MAIN(TestUserInput)
#include "tst_userinput.moc"
