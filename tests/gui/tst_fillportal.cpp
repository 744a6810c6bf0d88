// Keys through the desktop portal, against a stand-in portal on a private session bus:
// the session asked for (a keyboard only, kept), and the keysyms of a paste and a Tab in
// order even where the portal reorders calls that overlap; no key left pressed when the
// portal fails or stops answering or the program closes; a user who refuses gives the
// reason; the token of the remembered permission kept in a private file, handed back at
// the next start, replaced, and dropped when it fails.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "gui/fill/FillDesktop.h"
#include "gui/fill/PortalKeys.h"
#include "TextCompare.h"

using namespace mizuka;

class TestFillPortal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void keysInOrderOnOneSession();
    void eachStepKeyReachesThePortal_data();
    void eachStepKeyReachesThePortal();
    void noKeyLeftPressed_data();
    void noKeyLeftPressed();
    void refusalGivesTheReason();
    void permissionRememberedBetweenRuns();
    void tokenAfterTheAnswer_data();
    void tokenAfterTheAnswer();

private:
    bool StartPortal(const QStringList& extra);
    bool RestartPortal(const QStringList& extra);
    // The token file's text; null when there is none.
    static QString Token();
    QStringList Selects() const;
    QStringList Log() const;
    // Opens a session and gives the reason it could not (empty when it is open).
    static QString Open(TPortalKeys& keys);

    QTemporaryDir dir_, state_;
    QProcess bus_, portal_;
    QString log_;
};

bool TestFillPortal::StartPortal(const QStringList& extra) {
    QFile::remove(log_);
    portal_.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(FAKE_PORTAL), log_} + extra);
    if (!portal_.waitForStarted()) return false;
    const bool ready = QTest::qWaitFor([this] { return Log().contains(u"ready"_qs); }, 10000);
    QFile::remove(log_);
    return ready;
}

bool TestFillPortal::RestartPortal(const QStringList& extra) {
    portal_.kill();
    portal_.waitForFinished();
    return StartPortal(extra);
}

QString TestFillPortal::Token() {
    QFile f(QString::fromStdString(PortalTokenPath().bytes));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

QStringList TestFillPortal::Selects() const {
    return Log().filter(u"SelectDevices"_qs);
}

QStringList TestFillPortal::Log() const {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString TestFillPortal::Open(TPortalKeys& keys) {
    bool answered = false;
    QString fault;
    keys.Open([&](const QString& f) {
        answered = true;
        fault = f;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 10000)) return u"no answer"_qs;
    return fault;
}

void TestFillPortal::initTestCase() {
    if (QStandardPaths::findExecutable(u"dbus-daemon"_qs).isEmpty() ||
        QProcess::execute(u"/usr/bin/python3"_qs, {u"-c"_qs, u"import dbus, gi"_qs}) != 0)
        QSKIP("dbus-daemon or python3-dbus missing");
    log_ = dir_.filePath(u"portal.log"_qs);
    qputenv("XDG_STATE_HOME", state_.path().toUtf8());
    bus_.start(u"dbus-daemon"_qs, {u"--session"_qs, u"--nofork"_qs, u"--nopidfile"_qs,
                                   u"--print-address=1"_qs});
    QVERIFY(bus_.waitForStarted());
    QTRY_VERIFY(bus_.canReadLine());
    const QByteArray address = bus_.readLine().trimmed();
    // Before the first use of the session bus, which reads the variable once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(StartPortal({}));
}

void TestFillPortal::cleanupTestCase() {
    for (QProcess* p : {&portal_, &bus_}) {
        p->kill();
        p->waitForFinished();
    }
}

void TestFillPortal::init() {
    QFile::remove(QString::fromStdString(PortalTokenPath().bytes));
}

// The stand-in reorders calls that overlap, as the real portal does: only keys sent one
// after the other's answer arrive in order.
void TestFillPortal::keysInOrderOnOneSession() {
    QVERIFY(RestartPortal({u"reorder"_qs}));
    QVERIFY(TPortalKeys::Available());
    TPortalKeys keys;
    COMPARE_TEXT(Open(keys), QString());
    QVERIFY(keys.IsOpen());
    keys.Chord(0xffe3, 0x76);   // Ctrl+V
    keys.Chord(0, 0xff09);      // Tab
    keys.Chord(0xffe1, 0xff63); // Shift+Insert
    COMPARE_TEXT(Open(keys), QString()); // open already: no second session, no second dialog
    const QStringList want{u"CreateSession"_qs, u"SelectDevices types=1 persist_mode=2"_qs,
                           u"Start"_qs,
                           u"key ffe3 down"_qs, u"key 76 down"_qs, u"key 76 up"_qs,
                           u"key ffe3 up"_qs, u"key ff09 down"_qs, u"key ff09 up"_qs,
                           u"key ffe1 down"_qs, u"key ff63 down"_qs, u"key ff63 up"_qs,
                           u"key ffe1 up"_qs};
    QTRY_COMPARE_WITH_TIMEOUT(Log(), want, 10000);
}

Q_DECLARE_METATYPE(mizuka::FillKey)

// What the compositor gets for each key a fill sends, written out here rather than taken
// from the keys' table, so that a wrong row (Return for Tab) is caught.
void TestFillPortal::eachStepKeyReachesThePortal_data() {
    QTest::addColumn<FillKey>("key");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("paste: Ctrl+V") << FillKey::Paste
        << QStringList{u"key ffe3 down"_qs, u"key 76 down"_qs, u"key 76 up"_qs, u"key ffe3 up"_qs};
    QTest::newRow("paste in a terminal: Shift+Insert") << FillKey::TerminalPaste
        << QStringList{u"key ffe1 down"_qs, u"key ff63 down"_qs, u"key ff63 up"_qs, u"key ffe1 up"_qs};
    QTest::newRow("{TAB}: Tab") << FillKey::Tab << QStringList{u"key ff09 down"_qs, u"key ff09 up"_qs};
    QTest::newRow("{ENTER}: Return") << FillKey::Enter
        << QStringList{u"key ff0d down"_qs, u"key ff0d up"_qs};
}

void TestFillPortal::eachStepKeyReachesThePortal() {
    QFETCH(FillKey, key);
    QFETCH(QStringList, keys);
    QVERIFY(RestartPortal({}));
    std::unique_ptr<TFillDesktop> desktop = MakePortalDesktop();
    QVERIFY(desktop && desktop->Portal());
    COMPARE_TEXT(Open(*desktop->Portal()), QString());
    QVERIFY(desktop->SendKey(key));
    QTRY_COMPARE_WITH_TIMEOUT(Log().mid(3), keys, 10000); // after the session's three calls
}

enum class After { Tab, Closing };
Q_DECLARE_METATYPE(After)

void TestFillPortal::noKeyLeftPressed_data() {
    QTest::addColumn<QStringList>("portal");
    QTest::addColumn<After>("after"); // what follows the paste
    QTest::addColumn<QStringList>("keys");
    const QStringList released{u"key 76 up"_qs, u"key ffe3 up"_qs, u"Close"_qs};
    QTest::newRow("a key not answered: the rest dropped, the pressed ones released")
        << QStringList{u"stall=2"_qs} << After::Tab
        << QStringList{u"key ffe3 down"_qs, u"key 76 down"_qs} + released;
    QTest::newRow("a key refused: the same")
        << QStringList{u"fail-key=2"_qs} << After::Tab << QStringList{u"key ffe3 down"_qs} + released;
    QTest::newRow("the program closing with keys on their way")
        << QStringList{u"reorder"_qs} << After::Closing
        << QStringList{u"key ffe3 down"_qs, u"key ffe3 up"_qs, u"Close"_qs};
}

void TestFillPortal::noKeyLeftPressed() {
    QFETCH(QStringList, portal);
    QFETCH(After, after);
    QFETCH(QStringList, keys);
    QVERIFY(RestartPortal(portal));
    auto sent = std::make_unique<TPortalKeys>();
    COMPARE_TEXT(Open(*sent), QString());
    QVERIFY(sent->Chord(0xffe3, 0x76));
    if (after == After::Closing) {
        sent.reset();
    } else {
        // Until the portal is given up on, keys still queue; after that none is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!sent->Chord(0, 0xff09), 2 * TPortalKeys::KeyDeadline);
        QVERIFY(!sent->IsOpen());
    }
    const QStringList session{u"CreateSession"_qs, u"SelectDevices types=1 persist_mode=2"_qs,
                              u"Start"_qs};
    QTRY_COMPARE_WITH_TIMEOUT(Log(), session + keys, 4 * TPortalKeys::KeyDeadline);
    QTest::qWait(100);
    COMPARE_TEXT(Log(), session + keys); // and nothing after
}

void TestFillPortal::refusalGivesTheReason() {
    portal_.kill();
    portal_.waitForFinished();
    QVERIFY(StartPortal({u"deny"_qs}));
    TPortalKeys keys;
    COMPARE_TEXT(Open(keys), u"キー入力の許可がありませんでした"_qs);
    QVERIFY(!keys.IsOpen());
    keys.Chord(0xffe3, 0x76); // sends nothing without a session
    QTest::qWait(100);
    COMPARE_TEXT(Log(), (QStringList{u"CreateSession"_qs,
                                     u"SelectDevices types=1 persist_mode=2"_qs, u"Start"_qs}));
}

// The portal's token goes to a file only the user may read, and the next run (another
// session object) hands it back and keeps the new one the portal gives for it.
void TestFillPortal::permissionRememberedBetweenRuns() {
    QVERIFY(RestartPortal({}));
    {
        TPortalKeys first;
        COMPARE_TEXT(Open(first), QString());
    }
    COMPARE_TEXT(Token(), u"token-1"_qs);
    const QFileInfo file(QString::fromStdString(PortalTokenPath().bytes));
    QCOMPARE(int(file.permissions() & 0x7777), int(QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadUser | QFile::WriteUser));
    QCOMPARE(int(QFileInfo(file.absolutePath()).permissions() & 0x7777),
             int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                 QFile::WriteUser | QFile::ExeUser));
    TPortalKeys second;
    COMPARE_TEXT(Open(second), QString());
    COMPARE_TEXT(Selects(),
                 (QStringList{u"SelectDevices types=1 persist_mode=2"_qs,
                              u"SelectDevices types=1 persist_mode=2 restore_token=token-1"_qs}));
    COMPARE_TEXT(Token(), u"token-2"_qs);
}

void TestFillPortal::tokenAfterTheAnswer_data() {
    QTest::addColumn<QStringList>("portal");
    QTest::addColumn<QStringList>("selects");
    QTest::addColumn<QString>("after"); // null: no file
    QTest::addColumn<QString>("fault");
    const QString given = u"SelectDevices types=1 persist_mode=2 restore_token=stale"_qs;
    QTest::newRow("refused: dropped, and asked once more without it")
        << QStringList{u"refuse-token"_qs} << QStringList{given, u"SelectDevices types=1 persist_mode=2"_qs}
        << u"token-1"_qs << QString();
    QTest::newRow("a portal that gives no new one: dropped")
        << QStringList{u"no-persist"_qs} << QStringList{given} << QString() << QString();
    QTest::newRow("the user says no: dropped") << QStringList{u"deny"_qs} << QStringList{given}
                                               << QString() << u"キー入力の許可がありませんでした"_qs;
    QTest::newRow("a portal that cannot keep one: neither asked nor sent")
        << QStringList{u"version=1"_qs} << QStringList{u"SelectDevices types=1"_qs} << u"stale"_qs
        << QString();
}

void TestFillPortal::tokenAfterTheAnswer() {
    QFETCH(QStringList, portal);
    QFETCH(QStringList, selects);
    QFETCH(QString, after);
    QFETCH(QString, fault);
    QVERIFY(RestartPortal(portal));
    const QString path = QString::fromStdString(PortalTokenPath().bytes);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("stale");
    f.close();
    TPortalKeys keys;
    const QString got = Open(keys);
    COMPARE_TEXT(got, fault);
    QCOMPARE(keys.IsOpen(), fault.isEmpty());
    COMPARE_TEXT(Selects(), selects);
    COMPARE_TEXT(Token(), after);
    QCOMPARE(QFile::exists(path), !after.isNull());
}

QTEST_GUILESS_MAIN(TestFillPortal)
#include "tst_fillportal.moc"
