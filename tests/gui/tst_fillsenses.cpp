// What the fill's two senses make of what they are told, without a desktop: the kind of a
// focused object from its role, states and input type as the browsers and toolkits report
// them; and on a platform that is not X11 no watch of the user's input, and no answer
// about the focus without an accessibility bus.

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include "gui/desktop/FocusedField.h"
#include "gui/fill/UserInput.h"

using namespace mizuka;

Q_DECLARE_METATYPE(mizuka::FieldKind)

namespace {

// AT-SPI's roles and states, as the bus gives them.
enum : unsigned { Entry = 79, PasswordText = 40, PushButton = 43, Section = 85, Terminal = 60 };
constexpr quint64 Bit(int state) {
    return quint64(1) << state;
}
constexpr quint64 Editable = Bit(7), Focused = Bit(12), MultiLine = Bit(17), SingleLine = Bit(26),
                  ReadOnly = Bit(43);

} // namespace

class TestFillSenses : public QObject {
    Q_OBJECT

private slots:
    void kindOfField_data();
    void kindOfField();
    void noX11NoWatch();
    void noBusNoAnswer();
};

void TestFillSenses::kindOfField_data() {
    QTest::addColumn<unsigned>("role");
    QTest::addColumn<quint64>("states");
    QTest::addColumn<QString>("inputType");
    QTest::addColumn<FieldKind>("kind");
    const quint64 field = Editable | Focused | SingleLine;
    QTest::newRow("Chromium, type=password")
        << unsigned(PasswordText) << field << u"password"_qs << FieldKind::Password;
    QTest::newRow("Chromium, type=text")
        << unsigned(Entry) << field << u"text"_qs << FieldKind::Text;
    QTest::newRow("Chromium, textarea")
        << unsigned(Entry) << (Editable | Focused | MultiLine) << QString() << FieldKind::Text;
    QTest::newRow("Chromium, contenteditable")
        << unsigned(Section) << (Editable | Focused) << QString() << FieldKind::Text;
    QTest::newRow("an entry saying password only in its input type")
        << unsigned(Entry) << field << u"password"_qs << FieldKind::Password;
    QTest::newRow("GTK and Qt, a hidden entry")
        << unsigned(PasswordText) << field << QString() << FieldKind::Password;
    QTest::newRow("a read-only entry")
        << unsigned(Entry) << (field | ReadOnly) << u"text"_qs << FieldKind::Unknown;
    QTest::newRow("a button") << unsigned(PushButton) << Focused << QString() << FieldKind::Unknown;
    QTest::newRow("a terminal") << unsigned(Terminal) << Focused << QString() << FieldKind::Unknown;
}

void TestFillSenses::kindOfField() {
    QFETCH(unsigned, role);
    QFETCH(quint64, states);
    QFETCH(QString, inputType);
    QFETCH(FieldKind, kind);
    QCOMPARE(ClassifyField(role, states, inputType), kind);
}

void TestFillSenses::noX11NoWatch() {
    QCOMPARE(QGuiApplication::platformName(), u"offscreen"_qs);
    QVERIFY(TUserInput::MakeX11() == nullptr);
}

void TestFillSenses::noBusNoAnswer() {
    // No session bus at all: started, it says nothing and answers Unknown at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mizuka-test-bus");
    TFocusedField field;
    QSignalSpy changed(&field, &TFocusedField::FocusChanged);
    field.Start();
    QVERIFY(field.Started());
    QTest::qWait(50);
    QCOMPARE(field.Focused(0), FieldKind::Unknown);
    QCOMPARE(changed.count(), 0);
    field.Stop();
    QVERIFY(!field.Started());
}

QTEST_MAIN(TestFillSenses)
#include "tst_fillsenses.moc"
