// Which password-file site a page belongs to: the host rules as a table (same host,
// subdomains within the registrable domain, look-alikes, IDN, addresses, http), and the
// first matching site of a real file, read in one pass.

#include <QTemporaryDir>
#include <QTest>

#include "browser/SiteMatch.h"
#include "TestFiles.h"
#include "core/CodePage.h"
#include "core/PassFile.h"
#include "text/CodePageQString.h"

using namespace mizuka;

Q_DECLARE_METATYPE(SiteVerdict)

class TestSiteMatch : public QObject {
    Q_OBJECT

private slots:
    void hosts_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<SiteVerdict>("verdict");
        const auto M = SiteVerdict::Matched, N = SiteVerdict::NoMatch, S = SiteVerdict::NotSecure;
        const auto row = [](const char* tag, const char* page, const char* name, const char* address,
                            SiteVerdict v) {
            QTest::newRow(tag) << QString::fromUtf8(page) << QString::fromUtf8(name)
                               << QString::fromUtf8(address) << v;
        };
        row("the site's own host", "https://login.example.test/signin?x=1", "Example",
            "https://login.example.test/", M);
        row("a subdomain of the site's host", "https://www.login.example.test/", "Example",
            "https://login.example.test/", M);
        row("the registrable domain's subdomain", "https://login.example.test/", "Example",
            "https://example.test/", M);
        row("the parent of the site's host", "https://example.test/", "Example",
            "https://login.example.test/", N);
        row("a sibling subdomain", "https://mail.example.test/", "Example",
            "https://login.example.test/", N);
        row("a hyphen for the dot", "https://login-example.test/", "Example",
            "https://login.example.test/", N);
        row("the site's host inside another domain", "https://example.test.evil.test/", "Example",
            "https://example.test/", N);
        row("the site's host as a suffix of a label", "https://badexample.test/", "Example",
            "https://example.test/", N);
        row("user info that reads like the host", "https://example.test@evil.test/", "Example",
            "https://example.test/", N);
        row("under a multi-label suffix", "https://www.example.co.jp/", "Shop",
            "https://example.co.jp/", M);
        row("another domain under the same suffix", "https://other.co.jp/", "Shop",
            "https://example.co.jp/", N);
        row("a public suffix as the site", "https://shop.co.jp/", "co.jp", "", N);
        row("two users' pages on a shared suffix", "https://b.github.io/", "Pages",
            "https://a.github.io/", N);
        row("a user's page on a shared suffix", "https://a.github.io/x", "Pages",
            "https://a.github.io/", M);
        row("the section name as a host", "https://bank.example.test/", "bank.example.test", "", M);
        row("a subdomain of the section name", "https://www.bank.example.test/", "bank.example.test",
            "", M);
        row("a section name that is no host", "https://bank/", "bank", "", N);
        row("a section name with a blank", "https://my.bank.test/", "my bank.test", "", N);
        row("a section name that is a URL", "https://login.example.test/", "https://login.example.test/",
            "", M);
        row("an address without a scheme", "https://login.example.test/", "Example",
            "login.example.test", M);
        row("capitals and a final dot", "https://LOGIN.Example.TEST./", "Example",
            "https://login.example.test/", M);
        row("an IDN page for its ASCII form", "https://xn--wgv71a119e.jp/", "日本語",
            "https://日本語.jp/", M);
        row("an ASCII address for an IDN page", "https://日本語.jp/", "日本語",
            "https://xn--wgv71a119e.jp/", M);
        row("an IDN look-alike", "https://xn--80ak6aa92e.com/", "Apple", "https://apple.com/", N);
        row("an IP address, exactly", "https://192.168.0.10/login", "Router",
            "https://192.168.0.10/", M);
        row("a host that ends with the IP address", "https://1.192.168.0.10/", "Router",
            "https://192.168.0.10/", N);
        row("another IP address", "https://192.168.0.11/", "Router", "https://192.168.0.10/", N);
        row("an IPv6 address", "https://[::1]:8443/", "Local", "https://[::1]/", M);
        row("localhost, exactly", "http://localhost:8080/", "Local", "http://localhost/", M);
        row("localhost by its address", "http://127.0.0.1:8080/", "Local", "http://localhost/", N);
        row("a subdomain of localhost", "https://a.localhost/", "localhost", "", N);
        row("http for an https site", "http://login.example.test/", "Example",
            "https://login.example.test/", S);
        row("http for a site by its name only", "http://bank.example.test/", "bank.example.test", "", S);
        row("http for an http site", "http://login.example.test/", "Example",
            "http://login.example.test/", M);
        row("https for an http site", "https://login.example.test/", "Example",
            "http://login.example.test/", M);
        row("http that also does not match", "http://other.test/", "Example",
            "https://login.example.test/", N);
        row("a file page", "file:///home/user/login.html", "Example", "https://login.example.test/", N);
        row("the browser's own page", "chrome://settings/", "settings", "chrome://settings/", N);
    }
    void hosts() {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(SiteVerdict, verdict);
        QCOMPARE(MatchSite(QUrl(page), name, address), verdict);
    }

    void firstSiteOfAFile_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<SiteVerdict>("verdict");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("id");
        QTest::newRow("by the address") << "https://mail.example.test/" << SiteVerdict::Matched
                                        << "mail" << "m-id";
        QTest::newRow("by the name") << "https://login.example.test/a" << SiteVerdict::Matched
                                     << "login.example.test" << "L-id";
        QTest::newRow("a later site allows http")
            << "http://secure.example.test/" << SiteVerdict::Matched << "secure-http" << "h-id";
        QTest::newRow("no site allows http") << "http://mail.example.test/" << SiteVerdict::NotSecure
                                             << "" << "";
        QTest::newRow("the first of two names wins")
            << "https://dup.example.test/" << SiteVerdict::Matched << "Dup" << "first";
        QTest::newRow("a Japanese name") << "https://ginkou.example.test/" << SiteVerdict::Matched
                                         << "銀行" << "ぎんこう";
        QTest::newRow("nothing") << "https://nowhere.test/" << SiteVerdict::NoMatch << "" << "";
    }
    void firstSiteOfAFile() {
        QFETCH(QString, page);
        QFETCH(SiteVerdict, verdict);
        QFETCH(QString, site);
        QFETCH(QString, id);
        QTemporaryDir dir;
        const std::string file =
            "[mail]\r\nother=https://mail.example.test/\r\nid=m-id\r\npd=m-pd\r\n"
            "[login.example.test]\r\nid=L-id\r\npd=L-pd\r\n"
            "[secure]\r\nother=https://secure.example.test/\r\nid=s-id\r\n"
            "[secure-http]\r\nother=http://secure.example.test/\r\nid=h-id\r\n"
            "[Dup]\r\nother=https://dup.example.test/\r\nid=first\r\n"
            "[dup]\r\nid=second\r\n"
            "[銀行]\r\nother=https://ginkou.example.test/\r\nID=ぎんこう\r\npd=x\r\n";
        QVERIFY(testsupport::WriteFile(dir.filePath("pw.dat").toStdString(), Cp932Literal(file)));
        const NativePath folder(dir.path().toStdString() + "/");
        const SiteMatchResult r = FindSiteFor(QUrl(page), "pw.dat", folder);
        QCOMPARE(r.verdict, verdict);
        QCOMPARE(QString::fromUtf8(Cp932ToUtf8(r.section.name)), site);
        QCOMPARE(QString::fromUtf8(Cp932ToUtf8(r.section.id)), id);
    }

    void aUnicodeFileIsReadInItsEncoding() {
        QTemporaryDir dir;
        QVERIFY(testsupport::WriteFile(dir.filePath("pw.dat").toStdString(),
                                       "\xEF\xBB\xBF[ぎんこう]\nother=https://日本語.jp/\nid=é-user\n"));
        const SiteMatchResult r =
            FindSiteFor(QUrl("https://xn--wgv71a119e.jp/"), "pw.dat", NativePath(dir.path().toStdString() + "/"));
        QCOMPARE(r.verdict, SiteVerdict::Matched);
        QCOMPARE(r.encoding, TextEncoding::Utf8Mark);
        QCOMPARE(FromText(r.section.id, r.encoding), QStringLiteral("é-user"));
    }

    void noFileOrATooLargeOneMatchesNothing() {
        QTemporaryDir dir;
        const NativePath folder(dir.path().toStdString() + "/");
        SiteMatchResult r = FindSiteFor(QUrl("https://a.test/"), "missing.dat", folder);
        QCOMPARE(r.verdict, SiteVerdict::NoMatch);
        QVERIFY(r.filePath.empty());
        // A sparse file past the limit: said, never read.
        const QString big = dir.filePath("big.dat");
        QVERIFY(testsupport::WriteFile(big.toStdString(), "[a.test]\r\nid=x\r\n"));
        QVERIFY(::truncate(big.toLocal8Bit().constData(), MaxPassFileBytes + 1) == 0);
        r = FindSiteFor(QUrl("https://a.test/"), "big.dat", folder);
        QVERIFY(r.tooLarge);
        QCOMPARE(r.verdict, SiteVerdict::NoMatch);
    }
};

QTEST_GUILESS_MAIN(TestSiteMatch)

#include "tst_sitematch.moc"
