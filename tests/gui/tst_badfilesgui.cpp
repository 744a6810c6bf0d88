// The program on hostile files: with each bad password file and each bad profile both
// windows are made, every button is clicked, and the windows work or copy nothing, show
// no error but the lookup's own "not found", and change no file. A save then either
// works, keeping the old bytes, or shows the error naming the file and changes nothing.

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include "BadFiles.h"
#include "core/CodePage.h"
#include "CoreSupport.h"
#include "gui/Application.h"
#include "gui/desktop/Opener.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "Windows.h"

using namespace mizuka;

namespace {

const QString kSentinel = QStringLiteral("(clipboard before)");

std::map<std::string, testsupport::FileState> StatesOf(const std::string& dir) {
    std::map<std::string, testsupport::FileState> states;
    for (const std::string& n : testsupport::List(dir))
        states[n] = testsupport::FileState::Of(dir + "/" + n);
    return states;
}

} // namespace

class TestBadFilesGui : public QObject {
    Q_OBJECT

private:
    TApplication app_;
    QList<testsupport::Box>& boxes_ = testsupport::TheSeams().boxes;
    std::vector<std::string>& opened_ = testsupport::TheSeams().opened;

    // Clicks `button` and checks it either copied nothing or put text on the clipboard
    // (never emptied it), and showed no error.
    void click(QAbstractButton* button) {
        QGuiApplication::clipboard()->setText(kSentinel);
        const qsizetype boxesBefore = boxes_.size();
        button->click();
        QCoreApplication::processEvents();
        // The fill-sequence editor's question before 閉じる drops what its buttons added is
        // no error either.
        for (qsizetype i = boxesBefore; i < boxes_.size(); ++i)
            QVERIFY2(
                boxes_[i].caption == QStringLiteral("確認") ||
                    (boxes_[i].flags & 0xF) == MB_YESNOCANCEL,
                qPrintable(button->objectName() + QStringLiteral(" showed: ") + boxes_[i].text));
        QVERIFY2(!QGuiApplication::clipboard()->text().isEmpty(),
                 qPrintable(button->objectName() + QStringLiteral(" emptied the clipboard")));
    }

private slots:
    void initTestCase() {
        Application = &app_;
        app_.Initialize();
        testsupport::InstallSeams(app_);
        std::signal(SIGALRM, testsupport::OnBlockedRead);
    }
    void cleanupTestCase() { testsupport::RemoveSeams(app_); }

    void everyButton_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("asProfile"); // the bad file is the profile, else the password file
        for (const char* k : {"garbage", "nul", "50 MB", "1 MB lines", "lead byte at end of file",
                              "lead byte at end of lines", "folder", "fifo", "socket", "device",
                              "symlink loop", "unreadable"})
            QTest::addRow("password file: %s", k) << k << false;
        for (const char* k : {"garbage", "nul", "1 MB lines", "lead byte at end of file",
                              "lead byte at end of lines", "folder", "fifo", "socket", "device",
                              "symlink loop", "unreadable"})
            QTest::addRow("profile: %s", k) << k << true;
    }

    void everyButton() {
        QFETCH(QString, kind);
        QFETCH(bool, asProfile);
        if (kind == "unreadable" && ::geteuid() == 0)
            QSKIP("root reads files without read permission; the socket and the symlink loop "
                  "stand for unreadable files here (scripts/test runs this as an ordinary "
                  "user too)");
        testsupport::Windows windows;
        const std::string d = windows.dir.path().toStdString();
        const std::string profile = d + "/mizuka.INI";
        const std::string bad = asProfile ? profile : d + "/bad";
        testsupport::MakeBadFile(kind, bad);
        if (QTest::currentTestFailed()) return;
        // "[連絡]" names the bad password file.
        if (!asProfile) testsupport::WriteFile(profile, "[\x98\x41\x97\x8D]\r\nPfile=" + bad + "\r\n");
        const auto before = StatesOf(d);
        boxes_.clear();
        opened_.clear();
        ::alarm(300);

        windows.Start();
        TForm1* form1 = windows.form1.get();
        TForm2* form2 = windows.form2.get();
        QVERIFY(boxes_.isEmpty());

        // Look up each listed site (a few), a pasted address and nothing, using the results.
        QStringList texts{QString(), QStringLiteral("https://www.example.com/login")};
        for (int i = 0; i < form1->ComboBox->count() && i < 5; ++i)
            texts << form1->ComboBox->itemText(i);
        texts << form1->ComboBox->itemText(form1->ComboBox->count() - 1);
        for (const QString& text : texts) {
            form1->ComboBox->setEditText(text);
            click(form1->Button2);
            click(form1->id);
            click(form1->pd);
            click(form1->SpeedButton1);
        }
        // Then every button of both windows but the saves (the settings window's and its
        // fill-sequence editor's), twice round the script switch.
        Form2->show();
        QVERIFY(form1->findChildren<QAbstractButton*>().size() > 20);
        for (int round = 0; round < 3; ++round) {
            for (QAbstractButton* b : form1->findChildren<QAbstractButton*>())
                click(b);
            for (QAbstractButton* b : form2->findChildren<QAbstractButton*>())
                if (b != form2->Button1 && b->objectName() != QLatin1String("SaveButton")) click(b);
        }
        QCOMPARE(StatesOf(d).size(), before.size());
        QVERIFY2(StatesOf(d) == before, "a button changed a file");
        // The picture button opened only "other" values that stand in the password file.
        const std::string badBytes = before.count("bad") ? before.at("bad").bytes : std::string();
        for (const std::string& target : opened_)
            QVERIFY2(!asProfile && !target.empty() && badBytes.find(target) != std::string::npos,
                     target.c_str());

        // The save: the password file is never touched; a profile that is no regular file
        // gives the error naming it; a garbage one keeps its bytes ahead of the values.
        boxes_.clear();
        form2->Button1->click();
        ::alarm(0);
        const auto after = StatesOf(d);
        if (!asProfile) {
            QVERIFY(after.at("bad") == before.at("bad"));
            QVERIFY(boxes_.isEmpty());
            return;
        }
        const testsupport::FileState& old = before.at("mizuka.INI");
        // A file that is not a regular one, or cannot be read, cannot be rewritten with its
        // other lines kept: the save refuses, naming the file.
        if (!S_ISREG(old.mode) || kind == "unreadable") {
            QCOMPARE(boxes_.size(), qsizetype(1));
            QVERIFY2(boxes_[0].text.startsWith(QString::fromStdString(profile)),
                     qPrintable(boxes_[0].text));
            QVERIFY(boxes_[0].text.contains(testsupport::CannotWriteShown));
            QVERIFY(after == before);
        } else {
            QVERIFY(boxes_.isEmpty());
            QCOMPARE(testsupport::ReadFile(profile).substr(0, old.bytes.size()), old.bytes);
        }
    }
};

QTEST_MAIN(TestBadFilesGui)
#include "tst_badfilesgui.moc"
