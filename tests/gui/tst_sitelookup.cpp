// Site lookup on the main bar: finding the site, the ID and password buttons, the
// secret mark on the password copy, and opening the site's address.

#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <pthread.h>
#include <sched.h>

#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/PassFile.h"
#include "core/UnicodeText.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/desktop/Opener.h"
#include "gui/FrmMizuka.h"
#include "gui/FrmSet.h"
#include "Windows.h"

using namespace mizuka;

namespace {

const char kHint[] = "x-kde-passwordManagerHint";

const auto Sjis = testsupport::Cp932Bytes;
using testsupport::WriteAll;

} // namespace

class TestSiteLookup : public QObject {
    Q_OBJECT

private:
    TApplication app_;
    std::unique_ptr<testsupport::Windows> windows_;
    QTemporaryDir* dir_ = nullptr;
    TForm1* form1_ = nullptr;
    TForm2* form2_ = nullptr;
    QList<testsupport::Box>& boxes_ = testsupport::TheSeams().boxes;

    // The targets as xdg-open would get them.
    static QStringList opened() { return testsupport::TheSeams().openedArguments; }

    QString passPath() const { return dir_->filePath(QStringLiteral("password.dat")); }

    // A fresh main bar whose profile points at password.dat in a new folder holding
    // `passwordFile` (no file when it is null).
    void start(const QByteArray& passwordFile, bool finishStart = true) {
        windows_.reset();
        windows_ = std::make_unique<testsupport::Windows>();
        dir_ = &windows_->dir;
        QVERIFY(dir_->isValid());
        WriteAll(windows_->Ini(), Sjis(QStringLiteral("[連絡]\r\nPfile=")) + passPath().toUtf8() + "\r\n");
        if (!passwordFile.isNull())
            WriteAll(passPath(), passwordFile);
        restart(finishStart);
        testsupport::TheSeams().Clear();
    }
    // Both windows made again on the same folder.
    void restart(bool finishStart = true) {
        windows_->Start(finishStart);
        form1_ = windows_->form1.get();
        form2_ = windows_->form2.get();
    }

    void lookup(const QString& text) {
        form1_->ComboBox->setEditText(text);
        form1_->Button2->click();
    }

    static void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    static bool clipboardMarkedSecret() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(QLatin1String(kHint)) &&
               data->data(QLatin1String(kHint)) == "secret";
    }

private slots:
    void initTestCase() {
        Application = &app_;
        app_.Initialize();
        testsupport::InstallSeams(app_);
    }

    void cleanupTestCase() {
        windows_.reset();
        testsupport::RemoveSeams(app_);
    }

    void findsFirstSiteInFileOrder_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");  // empty: not found

        QTest::newRow("file order: mail before mailbox")
            << "[mail]\r\nid=m1\r\n[mailbox]\r\nid=mb\r\n" << "mailbox" << "m1(&I)";
        QTest::newRow("file order: mailbox before mail")
            << "[mailbox]\r\nid=mb\r\n[mail]\r\nid=m1\r\n" << "mailbox" << "mb(&I)";
        QTest::newRow("exact name") << "[mail]\r\nid=m1\r\n[bank]\r\nid=b1\r\n" << "bank"
                                    << "b1(&I)";
        QTest::newRow("case-sensitive") << "[example]\r\nid=e\r\n" << "Example" << "";
        QTest::newRow("second byte of ア is not A") << "[A]\r\nid=a\r\n" << "ア" << "";
        QTest::newRow("second byte of 表 is not \\") << "[\\]\r\nid=bs\r\n" << "表" << "";
        QTest::newRow("later occurrence on a boundary counts")
            << "[A]\r\nid=a\r\n" << "アA" << "a(&I)";
        QTest::newRow("pasted address finds its host name")
            << "[bank]\r\nid=b\r\n[example.com]\r\nid=ex\r\n"
            << "https://www.example.com/login?next=%2F" << "ex(&I)";
        QTest::newRow("double-byte name inside a longer text")
            << "[ソフト]\r\nid=soft\r\n" << "ソフトバンク" << "soft(&I)";
        QTest::newRow("full-width and half-width differ") << "[ＡＢ]\r\nid=w\r\n" << "AB" << "";
        QTest::newRow("character outside the code page matches nothing")
            << "[ab]\r\nid=ab\r\n" << "a😀b" << "";
        QTest::newRow("match beside a character outside the code page")
            << "[ab]\r\nid=ab\r\n" << "😀ab" << "ab(&I)";
        QTest::newRow("empty text") << "[mail]\r\nid=m1\r\n" << "" << "";
        QTest::newRow("file without sections") << "id=x\r\n" << "id" << "";
    }

    void findsFirstSiteInFileOrder() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        start(Sjis(file));
        lookup(text);
        if (caption.isEmpty()) {
            QCOMPARE(boxes_.size(), 1);
            COMPARE_TEXT(boxes_[0].text, QStringLiteral("ごめん [") + text +
                                             QStringLiteral("]は\n見つかりませんでしたわ"));
            COMPARE_TEXT(boxes_[0].caption, QStringLiteral("確認"));
            QCOMPARE(boxes_[0].flags, MB_OK);
            COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("Id(&I)"));
        } else {
            QCOMPARE(boxes_.size(), 0);
            COMPARE_TEXT(QString::fromUtf8(QByteArray::fromStdString(form1_->IdCaption())),
                         caption);
        }
    }

    // The not-found box shows a long text by its two ends; the lookup itself searched the
    // whole text (the site at the middle of the last row is found).
    void notFoundBoxShortensLongTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString a40(40, u'a'), z40(40, u'z');
        QTest::newRow("80 characters shown whole") << a40 + z40 << a40 + z40;
        QTest::newRow("81 characters shortened") << a40 + u'm' + z40 << a40 + QStringLiteral("…") + z40;
        QTest::newRow("a pasted page of 32 767 characters")
            << a40 + QString(32767 - 80, u'漢') + z40 << a40 + QStringLiteral("…") + z40;
        QTest::newRow("a pair of UTF-16 units is not cut")
            << QStringLiteral("😀").repeated(100)
            << QStringLiteral("😀").repeated(40) + QStringLiteral("…") + QStringLiteral("😀").repeated(40);
        QTest::newRow("a base letter keeps its accent")
            << QStringLiteral("e\u0301").repeated(100)
            << QStringLiteral("e\u0301").repeated(40) + QStringLiteral("…") + QStringLiteral("e\u0301").repeated(40);
        QTest::newRow("at most two line breaks at each end")
            << QStringLiteral("a\n").repeated(50) << QStringLiteral("a\na\na…a\na\n");
        QTest::newRow("few line breaks shown whole")
            << QStringLiteral("a\nb\nc\nd") << QStringLiteral("a\nb\nc\nd");
    }

    void notFoundBoxShortensLongTexts() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        start(Sjis("[qqq]\r\nid=q\r\n"));
        lookup(text);
        QCOMPARE(boxes_.size(), 1);
        COMPARE_TEXT(boxes_[0].text, QStringLiteral("ごめん [") + shown +
                                         QStringLiteral("]は\n見つかりませんでしたわ"));
        lookup(text.left(text.size() / 2) + QStringLiteral("qqq") + text.mid(text.size() / 2));
        QCOMPARE(boxes_.size(), 1);
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("q(&I)"));
    }

    // A file over the bound is not read: the list is empty, the reason is given once when
    // the bar is up, lookups find nothing, and the settings window works. A file at the
    // bound is read.
    void hugePasswordFileIsNotRead_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << qint64(MaxPassFileBytes) << true;
        QTest::newRow("one byte over") << qint64(MaxPassFileBytes) + 1 << false;
        QTest::newRow("far over") << (qint64(10) << 30) << false;
    }

    void hugePasswordFileIsNotRead() {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        start(QByteArray());
        {
            // Sparse: the site, then zero bytes up to the size.
            QFile f(passPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[site]\r\nid=s\r\n");
            QVERIFY(f.resize(size));
        }
        restart();
        QCOMPARE(form1_->ComboBox->count(), read ? 1 : 0);
        QTRY_COMPARE(boxes_.size(), read ? 0 : 1);
        QTest::qWait(20);
        if (!read) {
            QCOMPARE(boxes_.size(), 1);
            QCOMPARE(boxes_[0].flags, MB_OK | MB_ICONERROR);
            QVERIFY2(boxes_[0].text.startsWith(passPath() + QStringLiteral(" は 64 MB を超える")),
                     qPrintable(boxes_[0].text));
        }
        boxes_.clear();
        lookup(QStringLiteral("site"));
        QCOMPARE(boxes_.size(), read ? 0 : 1);
        form1_->Button17->click(); // 入力...
        QVERIFY(form2_->isVisible());
        COMPARE_TEXT(form2_->cPfile->text(), passPath());
        form2_->hide();
    }

    // A file large enough to be read on a thread of its own is read on the window's thread
    // when no thread can be started (the machine's limits): the start goes on, the list is
    // whole. Threads are made to fail as at those limits: each asks for more stack than
    // there is address space.
    void largeFileReadWhenNoThreadStarts() {
        QByteArray file;
        for (int i = 0; file.size() <= (2 << 20); ++i)
            file += "[site" + QByteArray::number(i) + "]\r\nid=user\r\npd=secret\r\n";
        const int sites = int(file.count('['));
        pthread_attr_t saved, huge;
        QCOMPARE(pthread_getattr_default_np(&saved), 0);
        QCOMPARE(pthread_attr_init(&huge), 0);
        QCOMPARE(pthread_attr_setstacksize(&huge, std::size_t(1) << 48), 0);
        {
            QCOMPARE(pthread_setattr_default_np(&huge), 0);
            const auto restore = qScopeGuard([&] { pthread_setattr_default_np(&saved); });
            pthread_t thread;
            QVERIFY(pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; },
                                   nullptr) != 0);
            start(file);
        }
        pthread_attr_destroy(&huge);
        pthread_attr_destroy(&saved);
        QCOMPARE(form1_->ComboBox->count(), sites);
        QCOMPARE(boxes_.size(), 0);
        lookup(QStringLiteral("site%1").arg(sites - 1));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("user"));
    }

    // The site list is filled right after the first frame, from the names read at
    // construction, and in any case before the first input event is handled: a key that
    // the user presses at once already finds the list. On a single core a large file is
    // read only once the first frame is out; the list is the same.
    void siteListReadyBeforeFirstInput_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("padding"); // sites after zeta and alpha
        QTest::addColumn<bool>("oneCore");
        QTest::newRow("a key before the first frame") << false << 0 << false;
        QTest::newRow("the first frame") << true << 0 << false;
        QTest::newRow("a large file, a key before the first frame") << false << 60000 << false;
        QTest::newRow("a large file, the first frame") << true << 60000 << false;
        QTest::newRow("one core, a key before the first frame") << false << 60000 << true;
        QTest::newRow("one core, the first frame") << true << 60000 << true;
    }

    void siteListReadyBeforeFirstInput() {
        QFETCH(bool, shown);
        QFETCH(int, padding);
        QFETCH(bool, oneCore);
        QByteArray file = Sjis("[zeta]\r\n[alpha]\r\n");
        for (int i = 0; i < padding; ++i)
            file += "[site" + QByteArray::number(i) + "]\r\nid=user\r\n";
        QVERIFY(padding == 0 || file.size() > (1 << 20)); // read on a thread of its own
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        const auto restore = qScopeGuard([&] { sched_setaffinity(0, sizeof all, &all); });
        if (oneCore) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &all)) {
                    CPU_SET(c, &one);
                    break;
                }
            QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        }
        start(file, false);
        if (shown) {
            form1_->show();
            QTRY_COMPARE(form1_->ComboBox->count(), 2 + padding);
            form1_->hide();
        } else {
            QTest::keyClick(form1_->ComboBox, Qt::Key_Down);
            COMPARE_TEXT(form1_->ComboBox->currentText(), QStringLiteral("zeta"));
            QCOMPARE(form1_->ComboBox->count(), 2 + padding);
        }
        // Done once: the list stays as it was filled.
        WriteAll(passPath(), Sjis("[other]\r\n"));
        form1_->FinishStart();
        QCOMPARE(form1_->ComboBox->count(), 2 + padding);
        COMPARE_TEXT(form1_->ComboBox->itemText(0), QStringLiteral("zeta"));
    }

    void missingFileOrFolderFindsNothing_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("no file") << false;
        QTest::newRow("a folder at the path") << true;
    }

    void missingFileOrFolderFindsNothing() {
        QFETCH(bool, folder);
        start(QByteArray());
        if (folder) {
            QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("password.dat")));
            restart();
        }
        QCOMPARE(form1_->ComboBox->count(), 0);
        lookup(QStringLiteral("mail"));
        QCOMPARE(boxes_.size(), 1);
        form1_->SpeedButton1->click();
        QCOMPARE(boxes_.size(), 2);
        QVERIFY(opened().isEmpty());
    }

    void siteListInFileOrderAndComboTextUntouched() {
        start(Sjis("[zeta]\r\n[alpha]\r\n[example]\r\n[みずか]\r\n"));
        QCOMPARE(form1_->ComboBox->count(), 4);
        QStringList items;
        for (int i = 0; i < form1_->ComboBox->count(); ++i)
            items << form1_->ComboBox->itemText(i);
        COMPARE_TEXT(items, (QStringList{"zeta", "alpha", "example", "みずか"}));
        COMPARE_TEXT(form1_->ComboBox->currentText(), QString());
        // Typed text is not completed from the list.
        form1_->ComboBox->lineEdit()->setFocus();
        QTest::keyClicks(form1_->ComboBox->lineEdit(), QStringLiteral("Exa"));
        COMPARE_TEXT(form1_->ComboBox->currentText(), QStringLiteral("Exa"));
        QTest::keyClicks(form1_->ComboBox->lineEdit(), QStringLiteral("mple"));
        COMPARE_TEXT(form1_->ComboBox->currentText(), QStringLiteral("Example"));
    }

    // Names whose bytes do not come back from Unicode: the NEC and IBM codes of one
    // character (the list shows it, but its text encodes to the other code), and bytes
    // that do not decode. Picked from the list, each is found by its own bytes; once the
    // text is edited, the text is searched as typed.
    void pickedNameSearchesItsOwnBytes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("append"); // typed after the pick; empty: not edited
        QTest::addColumn<QByteArray>("caption");

        // 纊: ED 40 (NEC selected IBM extension) encodes back as FA 5C (IBM extension).
        const QByteArray nec("[\xFA\x5C]\r\nid=ibm\r\n[\xED\x40]\r\nid=nec\r\n");
        QTest::newRow("NEC code picked") << nec << 1 << QString() << QByteArray("nec(&I)");
        QTest::newRow("IBM code picked") << nec << 0 << QString() << QByteArray("ibm(&I)");
        QTest::newRow("NEC code picked, then edited")
            << nec << 1 << QStringLiteral("/") << QByteArray("ibm(&I)");
        // Ⅰ: FA 4A encodes back as 87 54; ￢: EE F9 as 81 CA.
        QTest::newRow("IBM roman numeral picked")
            << QByteArray("[\x87\x54]\r\nid=nec13\r\n[\xFA\x4A]\r\nid=ibm\r\n") << 1 << QString()
            << QByteArray("ibm(&I)");
        QTest::newRow("NEC not sign picked")
            << QByteArray("[\x81\xCA]\r\nid=jis\r\n[\xEE\xF9]\r\nid=nec\r\n") << 1 << QString()
            << QByteArray("nec(&I)");
        QTest::newRow("undecodable bytes picked")
            << QByteArray("[a\x83\x20z]\r\nid=bad\r\n") << 0 << QString()
            << QByteArray("bad(&I)");
        QTest::newRow("undecodable bytes picked, then edited")
            << QByteArray("[a\x83\x20z]\r\nid=bad\r\n") << 0 << QStringLiteral("z")
            << QByteArray();
        QTest::newRow("plain name picked")
            << QByteArray("[bank]\r\nid=b\r\n[mail]\r\nid=m\r\n") << 1 << QString()
            << QByteArray("m(&I)");
    }

    void pickedNameSearchesItsOwnBytes() {
        QFETCH(QByteArray, file);
        QFETCH(int, pick);
        QFETCH(QString, append);
        QFETCH(QByteArray, caption);
        start(file);
        QComboBox* combo = form1_->ComboBox;
        combo->setCurrentIndex(pick);
        COMPARE_TEXT(combo->currentText(), combo->itemText(pick));
        if (!append.isEmpty())
            combo->setEditText(combo->itemText(pick) + append);
        form1_->Button2->click();
        if (caption.isEmpty()) {
            QCOMPARE(boxes_.size(), 1);
            QCOMPARE(QByteArray::fromStdString(form1_->IdCaption()), QByteArray("Id(&I)"));
        } else {
            QCOMPARE(boxes_.size(), 0);
            QCOMPARE(QByteArray::fromStdString(form1_->IdCaption()), caption);
        }
    }

    // Picking with the mouse from the opened list, and typing the picked text again.
    void pickFromOpenedList() {
        start(QByteArray("[\xFA\x5C]\r\nid=ibm\r\n[\xED\x40]\r\nid=nec\r\n"));
        QComboBox* combo = form1_->ComboBox;
        form1_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1_));
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        const QRect item = view->visualRect(view->model()->index(1, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(combo->currentIndex(), 1);
        form1_->Button2->click();
        QCOMPARE(QByteArray::fromStdString(form1_->IdCaption()), QByteArray("nec(&I)"));
        // The same text typed over the picked one is still the picked name.
        combo->setEditText(QString());
        combo->setEditText(combo->itemText(1));
        form1_->SetIdCaption("Id(&I)");
        form1_->Button2->click();
        QCOMPARE(QByteArray::fromStdString(form1_->IdCaption()), QByteArray("nec(&I)"));
        form1_->hide();
    }

    // The list decodes all names at once, a long list through a table of every byte and
    // pair of bytes; each item must read as that name decoded on its own, also names
    // that hold bytes that do not decode or lead bytes before the next name's line.
    void listShowsEachNameDecodedAlone_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("a few names")
            << QByteArray("[\xFD\xFE]\r\n[\x83\x20z]\r\n[x\x83\x83]\r\n[\x80]\r\n[\xB1\xB2]\r\n"
                          "[\xED\x40\xFA\x4A]\r\n[\x9F\x9F]\r\n[\xFC\xFC]\r\n[last]\r\n");
        // Every byte from 80 up, followed by every byte: far more than the table's
        // threshold of names.
        QByteArray all;
        for (int b = 0x80; b < 0x100; ++b)
            for (int t = 0; t < 0x100; ++t)
                if (t != '\r' && t != '\n')
                    all += "[s" + QByteArray(1, char(b)) + QByteArray(1, char(t)) + "e]\r\n";
        QTest::newRow("every pair of bytes") << all;
    }

    void listShowsEachNameDecodedAlone() {
        QFETCH(QByteArray, file);
        start(file);
        std::vector<std::string> names;
        QVERIFY(passFile(passPath().toStdString(), NativePath("/")).readSites(names));
        QVERIFY(names.size() > 8);
        QCOMPARE(form1_->ComboBox->count(), int(names.size()));
        QStringList texts;
        for (int i = 0; i < form1_->ComboBox->count(); ++i) {
            texts << form1_->ComboBox->itemText(i);
            COMPARE_TEXT(texts.back(), QString::fromStdString(Cp932ToUtf8(names[std::size_t(i)])));
        }
        COMPARE_TEXT(form1_->ComboBox->currentText(), QString());
        // The combo box's own search for its text (run when its edit loses the focus)
        // finds the first item that shows it, also where two names show the same text.
        const Qt::MatchFlags asOnFocusOut = Qt::MatchFixedString | Qt::MatchCaseSensitive;
        for (int i = 0; i < texts.size(); i += 1 + texts.size() / 64) {
            QCOMPARE(form1_->ComboBox->findText(texts[i], asOnFocusOut), int(texts.indexOf(texts[i])));
            QCOMPARE(form1_->ComboBox->findText(texts[i]), int(texts.indexOf(texts[i])));
        }
        QCOMPARE(form1_->ComboBox->findText(QStringLiteral("s"), asOnFocusOut), -1);
        QCOMPARE(form1_->ComboBox->findText(QString(), asOnFocusOut), -1);
    }

    void idAndPasswordAcrossLookups() {
        start(Sjis("[siteA]\r\nid=alice\r\npd=pwA\r\nother=https://a.example/\r\n"
                   "[siteB]\r\nid=bob\r\n"
                   "[siteC]\r\npd=pwC\r\n"
                   "[paren]\r\nid=abc(1)\r\n"
                   "[amp]\r\nid=a&b\r\n"
                   "[kana]\r\nid=ソゾ表\r\n") +
              // An ID ending in a lead byte that has no second byte.
              QByteArray("[lone]\r\nid=alpha-id\x81\r\n"));
        // Before any lookup: "Id" is copied, the password button copies nothing.
        setClipboard(QStringLiteral("before"));
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("before"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("Id"));

        lookup(QStringLiteral("siteA"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("alice"));
        QVERIFY(!clipboardMarkedSecret());
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("pwA"));
        QVERIFY(clipboardMarkedSecret());
        QVERIFY(!form1_->Edit1->isVisible());

        // Found without "pd": the earlier password stays; the ID changes.
        lookup(QStringLiteral("siteB"));
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("bob(&I)"));
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("pwA"));

        // A miss keeps both.
        lookup(QStringLiteral("nowhere"));
        QCOMPARE(boxes_.size(), 1);
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("bob"));
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("pwA"));

        // Found without "id": the caption stays, the password changes.
        lookup(QStringLiteral("siteC"));
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("bob(&I)"));
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("pwC"));

        // IDs holding "(" or "&" are copied exactly; the caption is kept byte for byte.
        lookup(QStringLiteral("paren"));
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("abc(1)(&I)"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("abc(1)"));
        lookup(QStringLiteral("amp"));
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("a&b(&I)"));
        // Shown with its "&" intact; only the I of "(&I)" is marked.
        COMPARE_TEXT(form1_->id->Caption(), QStringLiteral("a&&b(&I)"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("a&b"));
        lookup(QStringLiteral("kana"));
        QCOMPARE(QByteArray::fromStdString(form1_->IdCaption()), Sjis("ソゾ表(&I)"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("ソゾ表"));
        lookup(QStringLiteral("lone"));
        QCOMPARE(QByteArray::fromStdString(form1_->IdCaption()), QByteArray("alpha-id\x81(&I)"));
        setClipboard(QStringLiteral("before"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral(u"alpha-id\uFFFD"));
    }

    // A password file saved as Unicode: names listed as they are, found by a pasted text
    // holding them, and the ID, password and address copied and opened with characters
    // that code page 932 lacks.
    void unicodePasswordFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("more"); // sections after the two, for a long site list
        const auto rows = [](const char* name, int more) {
            QString text = QStringLiteral("[みずか銀行]\r\nid=taro\r\n[café]\r\nid=é😀\r\n"
                                          "pd=pä\r\nother=https://café.example/ü\r\n");
            for (int i = 0; i < more; ++i)
                text += QStringLiteral("[site-%1-ソフト-é]\r\n").arg(i, 6, 10, QLatin1Char('0'));
            QByteArray le("\xFF\xFE"), be("\xFE\xFF");
            for (QChar c : text) {
                le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
                be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
            }
            QTest::addRow("UTF-16 LE%s", name) << le << more;
            QTest::addRow("UTF-16 BE%s", name) << be << more;
            QTest::addRow("UTF-8 with mark%s", name) << "\xEF\xBB\xBF" + text.toUtf8() << more;
            QTest::addRow("UTF-8 without mark%s", name) << text.toUtf8() << more;
        };
        rows("", 0);
        rows(", 4000 more sites", 4000);
    }

    void unicodePasswordFile() {
        QFETCH(QByteArray, file);
        QFETCH(int, more);
        start(file);
        QCOMPARE(form1_->ComboBox->count(), 2 + more);
        COMPARE_TEXT(form1_->ComboBox->itemText(0), QStringLiteral("みずか銀行"));
        COMPARE_TEXT(form1_->ComboBox->itemText(1), QStringLiteral("café"));
        if (more > 0)
            COMPARE_TEXT(form1_->ComboBox->itemText(1 + more),
                         QStringLiteral("site-003999-ソフト-é"));
        // The combo box's own search for its text, as when its edit loses the focus.
        const Qt::MatchFlags asOnFocusOut = Qt::MatchFixedString | Qt::MatchCaseSensitive;
        QCOMPARE(form1_->ComboBox->findText(QStringLiteral("café"), asOnFocusOut), 1);
        if (more > 0)
            QCOMPARE(form1_->ComboBox->findText(QStringLiteral("site-003999-ソフト-é"), asOnFocusOut),
                     1 + more);
        lookup(QStringLiteral("https://café.example/login"));
        QVERIFY(boxes_.isEmpty());
        COMPARE_TEXT(form1_->id->Caption(), QStringLiteral("é😀(&I)"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("é😀"));
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QStringLiteral("pä"));
        form1_->SpeedButton1->click();
        COMPARE_TEXT(opened(), QStringList{QStringLiteral("https://café.example/ü")});
        lookup(QStringLiteral("ようこそみずか銀行へ"));
        COMPARE_TEXT(form1_->id->Caption(), QStringLiteral("taro(&I)"));
        lookup(QStringLiteral("https://cafe.example/"));
        QCOMPARE(boxes_.size(), 1);
    }

    // In a code-page file, bytes in rows 85 and 86 are code-page bytes even when they have
    // the shape of a Unicode file's escape: listed, shown and copied as the code page
    // decodes them, and never matched by the character such an escape would stand for.
    void codePageBytesOfEscapeRowsStayBytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("id"); // also the password
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        std::string accent;
        AppendEscape(accent, 0xE9);
        const QByteArray rows85 = "\x85\x40\x86\x40\x86\x82"; // the shape of "A"
        QTest::newRow("name: its bytes listed, the accent typed finds nothing")
            << testsupport::Qb("caf" + accent) << QByteArray("c") << QStringLiteral("café")
            << false;
        QTest::newRow("name: picked from the list, found by its bytes")
            << testsupport::Qb("caf" + accent) << QByteArray("c") << QString() << true;
        QTest::newRow("ID and password: shown and copied as their bytes")
            << QByteArray("s") << rows85 << QStringLiteral("s") << true;
    }
    void codePageBytesOfEscapeRowsStayBytes() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, id);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        start("[" + name + "]\r\nid=" + id + "\r\npd=" + id + "\r\nother=" + id + "\r\n");
        const QString listed = testsupport::Unicode(testsupport::Bytes(name));
        COMPARE_TEXT(form1_->ComboBox->itemText(0), listed);
        if (typed.isNull())
            form1_->ComboBox->setCurrentIndex(0);
        else
            form1_->ComboBox->setEditText(typed);
        form1_->Button2->click();
        if (!found) {
            QCOMPARE(boxes_.size(), 1);
            return;
        }
        QVERIFY(boxes_.isEmpty());
        const QString shownId = testsupport::Unicode(testsupport::Bytes(id));
        COMPARE_TEXT(form1_->id->Caption(), shownId + QStringLiteral("(&I)"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), shownId);
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), shownId);
        form1_->SpeedButton1->click(); // "other" holds the same bytes
        COMPARE_TEXT(opened(), QStringList{shownId});
    }

    // The ID and the password go onto the clipboard without passing through any edit: an
    // edit's text changes are announced to every assistive-technology listener. Neither the
    // hidden edit's text nor its undo history holds them, while the clipboard keeps the copy.
    void idAndPasswordNeverPassThroughAnEdit() {
        start(Sjis("[siteA]\r\nid=alice\r\npd=pwA\r\n"));
        lookup(QStringLiteral("siteA"));
        QStringList edited; // every text that an edit of either window took meanwhile
        QObject recording;  // ends the connections with the test
        for (QWidget* window : {static_cast<QWidget*>(form1_), static_cast<QWidget*>(form2_)})
            for (QLineEdit* edit : window->findChildren<QLineEdit*>())
                connect(edit, &QLineEdit::textChanged, &recording,
                        [&edited](const QString& text) { edited << text; });
        form1_->ComboBox->setEditText(QStringLiteral("typed")); // the recording works
        const struct {
            QAbstractButton* button;
            QString copied;
        } cases[] = {{form1_->id, QStringLiteral("alice")}, {form1_->pd, QStringLiteral("pwA")}};
        for (const auto& c : cases) {
            setClipboard(QStringLiteral("-"));
            c.button->click();
            COMPARE_TEXT(clipboard(), c.copied);
            COMPARE_TEXT(edited, QStringList{QStringLiteral("typed")});
            QVERIFY(form1_->Edit1->text().isEmpty());
            QVERIFY(!form1_->Edit1->isUndoAvailable());
            form1_->Edit1->undo();
            QVERIFY(form1_->Edit1->text().isEmpty());
            COMPARE_TEXT(clipboard(), c.copied);
        }
        QVERIFY(clipboardMarkedSecret());
    }

    // The hidden edit that copies holds an ID or password of any length.
    void longIdAndPasswordCopiedWhole() {
        const QByteArray id(40000, 'i'), pd(50000, 'p');
        start("[long]\r\nid=" + id + "\r\npd=" + pd + "\r\n");
        lookup(QStringLiteral("long"));
        form1_->id->click();
        COMPARE_TEXT(clipboard(), QString::fromLatin1(id));
        form1_->pd->click();
        COMPARE_TEXT(clipboard(), QString::fromLatin1(pd));
    }

    void eachLookupReadsTheFileAfresh() {
        start(Sjis("[old]\r\nid=o\r\n"));
        WriteAll(passPath(), Sjis("[old]\r\nid=o2\r\n[new]\r\nid=n\r\n"));
        lookup(QStringLiteral("new"));
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("n(&I)"));
        lookup(QStringLiteral("old"));
        COMPARE_TEXT(QString::fromStdString(form1_->IdCaption()), QStringLiteral("o2(&I)"));
        QCOMPARE(form1_->ComboBox->count(), 1);  // the list stays as filled at start-up
    }

    void pictureButtonOpensOther() {
        start(Sjis("[withother]\r\nother=https://w.example/\r\n"
                   "[emptyother]\r\nid=e\r\nother=\r\n"));
        form1_->ComboBox->setEditText(QStringLiteral("withother"));
        form1_->SpeedButton1->click();
        COMPARE_TEXT(opened(), QStringList{"https://w.example/"});
        QVERIFY(boxes_.isEmpty());

        // An empty "other" opens nothing and shows nothing.
        form1_->ComboBox->setEditText(QStringLiteral("emptyother"));
        form1_->SpeedButton1->click();
        QCOMPARE(opened().size(), 1);
        QVERIFY(boxes_.isEmpty());

        // A miss shows the message and opens nothing, even after a find with "other".
        form1_->ComboBox->setEditText(QStringLiteral("withother"));
        form1_->Button2->click();
        form1_->ComboBox->setEditText(QStringLiteral("missing"));
        form1_->SpeedButton1->click();
        QCOMPARE(boxes_.size(), 1);
        QCOMPARE(opened().size(), 1);
    }

    // A value holding a control character (a line feed or NUL would end or cut the
    // argument, an escape could reach a terminal) never reaches the opener, whichever file
    // it comes from; the error box names the character.
    void controlCharacterNeverOpened_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("named");
        const auto cp932 = [](const QByteArray& other) {
            return "[site]\r\nother=https://x.example/" + other + "\r\n";
        };
        QTest::newRow("ESC") << cp932("\x1b[31mred") << "ESC (U+001B)";
        QTest::newRow("NUL") << cp932(QByteArray("a\0b", 3)) << "NUL (U+0000)";
        QTest::newRow("TAB inside") << cp932("a\tb") << "TAB (U+0009)";
        QTest::newRow("SOH") << cp932("\x01") << "SOH (U+0001)";
        QTest::newRow("DEL") << cp932("a\x7f") << "DEL (U+007F)";
        QTest::newRow("NEL in UTF-8") << "\xEF\xBB\xBF" + cp932("\xC2\x85next") << "U+0085";
        QByteArray utf16("\xFF\xFE");
        for (QChar c : QStringLiteral(u"[site]\r\nother=https://x.example/\u009B2J\r\n"))
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("CSI in UTF-16") << utf16 << "U+009B";
    }
    void controlCharacterNeverOpened() {
        QFETCH(QByteArray, file);
        QFETCH(QString, named);
        start(file);
        form1_->ComboBox->setEditText(QStringLiteral("site"));
        form1_->SpeedButton1->click();
        QVERIFY(opened().isEmpty());
        QCOMPARE(boxes_.size(), 1);
        COMPARE_TEXT(boxes_[0].text, QStringLiteral("サイトの other に制御文字 ") + named +
                                         QStringLiteral(" があるため、開きません."));
        QCOMPARE(boxes_[0].flags, MB_OK | MB_ICONERROR);
    }

    // Whatever brings it, no control character gets past the opener; other text does.
    void openerRefusesEveryControlCharacter() {
        start(QByteArray());
        for (int c = 0; c < 0x100; ++c) {
            const std::string target = std::string("https://x.example/a") + char(c) + "b";
            const bool control = c < 0x20 || c == 0x7F;
            if (control)
                QVERIFY_THROWS_EXCEPTION(Exception,
                                         OpenWithDesktop(form1_, target, TextEncoding::Cp932));
            else if (c < 0x80)
                OpenWithDesktop(form1_, target, TextEncoding::Cp932);
        }
        for (const char* c : {"\xC2\x80", "\xC2\x9F", "\xC2\xA0", "\xE2\x80\xA8", "\xC3\xA9"}) {
            const std::string target = Utf8ToText(std::string("https://x.example/") + c);
            const bool control = QByteArray(c).startsWith("\xC2") && uchar(c[1]) < 0xA0;
            if (control)
                QVERIFY_THROWS_EXCEPTION(Exception,
                                         OpenWithDesktop(form1_, target, TextEncoding::Utf8));
            else
                OpenWithDesktop(form1_, target, TextEncoding::Utf8);
        }
        QCOMPARE(opened().size(), 0x80 - 0x20 - 1 + 3);
    }

    // The real opener: "other" reaches xdg-open as one literal argument, no shell, and
    // never as an option.
    void realOpenerPassesOneLiteralArgument_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("argument");
        const QString shell =
            QStringLiteral("https://x.example/a b \"q\" 'q' ; $(touch pwned) `touch pwned2` &");
        QTest::newRow("shell characters") << shell << shell;
        QTest::newRow("--help") << "--help"
                                << "./--help";
        QTest::newRow("-x") << "-x"
                            << "./-x";
        QTest::newRow("-") << "-"
                           << "./-";
        QTest::newRow("dash inside") << "a-b --c"
                                     << "a-b --c";
    }
    void realOpenerPassesOneLiteralArgument() {
        QFETCH(QString, other);
        QFETCH(QString, argument);
        start(Sjis(QStringLiteral("[site]\r\nother=") + other + QStringLiteral("\r\n")));
        const QString bin = dir_->filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString record = dir_->filePath(QStringLiteral("args"));
        WriteAll(bin + QStringLiteral("/xdg-open"),
                  QByteArray("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"") +
                      record.toUtf8() + "\".tmp && mv \"" + record.toUtf8() + ".tmp\" \"" +
                      record.toUtf8() + "\"\n");
        QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ":" + oldPath);
        SetOpenerHook({});
        QDir::setCurrent(dir_->path());

        form1_->ComboBox->setEditText(QStringLiteral("site"));
        form1_->SpeedButton1->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);

        qputenv("PATH", oldPath);
        testsupport::InstallSeams(app_);
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        COMPARE_TEXT(lines.value(0), QStringLiteral("1"));
        COMPARE_TEXT(lines.value(1), argument);
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("pwned2"))));
    }
};

QTEST_MAIN(TestSiteLookup)
#include "tst_sitelookup.moc"
