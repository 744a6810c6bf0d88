#include "browser/SiteMatch.h"

#include <libpsl.h>

#include <QHostAddress>

#include "core/PassFile.h"
#include "text/CodePageQString.h"

namespace mizuka {

namespace {

bool IsWeb(const QUrl& url) {
    return url.scheme() == u"http" || url.scheme() == u"https";
}

bool IsAddress(const QString& host);

QString AsciiHost(const QString& host) {
    if (IsAddress(host)) return QHostAddress(host).toString();
    QString ace = QString::fromLatin1(QUrl::toAce(host)).toLower();
    if (ace.endsWith(u'.')) ace.chop(1);
    return ace;
}

bool IsAddress(const QString& host) {
    return !QHostAddress(host).isNull();
}

// The public-suffix list the system keeps up to date, else the one built into the library.
const psl_ctx_t* Suffixes() {
    static const psl_ctx_t* const psl = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return psl;
}

QString Registrable(const QString& host) {
    const psl_ctx_t* psl = Suffixes();
    if (psl == nullptr) return {};
    const QByteArray ascii = host.toLatin1();
    const char* domain = psl_registrable_domain(psl, ascii.constData());
    return domain != nullptr ? QString::fromLatin1(domain) : QString();
}

// What a section promises about the scheme: http only where its address says http.
bool AllowsHttp(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"http";
}

} // namespace

QString HostOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    if (t.contains(u"://")) {
        const QUrl url(t, QUrl::StrictMode);
        return url.isValid() && IsWeb(url) ? AsciiHost(url.host()) : QString();
    }
    if (IsAddress(t)) return QHostAddress(t).toString();
    // A bare name: a host only when it has nothing a host cannot hold.
    for (const QChar c : t)
        if (c.isSpace() || c == u'/' || c == u':' || c == u'@' || c == u'?' || c == u'#' ||
            c == u'[' || c == u']' || c == u'\\')
            return {};
    const QString host = AsciiHost(t);
    if (host.isEmpty() || host.startsWith(u'.') || host.contains(u"..")) return {};
    if (!host.contains(u'.') && host != u"localhost") return {};
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'.') return {};
    return host;
}

bool HostBelongs(const QString& pageHost, const QString& siteHost) {
    if (pageHost.isEmpty() || siteHost.isEmpty()) return false;
    if (pageHost == siteHost) return true;
    // Addresses and single names (localhost) have no subdomains.
    if (IsAddress(pageHost) || IsAddress(siteHost) || !siteHost.contains(u'.')) return false;
    if (!pageHost.endsWith(u'.' + siteHost)) return false;
    // A site that is a public suffix (co.jp, github.io) is no one's parent.
    const QString domain = Registrable(siteHost);
    return !domain.isEmpty() && domain == Registrable(pageHost);
}

SiteVerdict MatchSite(const QUrl& page, const QString& name, const QString& address) {
    if (!page.isValid() || !IsWeb(page)) return SiteVerdict::NoMatch;
    const QString host = AsciiHost(page.host());
    const bool belongs = HostBelongs(host, HostOf(address)) || HostBelongs(host, HostOf(name));
    if (!belongs) return SiteVerdict::NoMatch;
    if (page.scheme() == u"http" && !AllowsHttp(address)) return SiteVerdict::NotSecure;
    return SiteVerdict::Matched;
}

SiteMatchResult FindSiteFor(const QUrl& page, const std::string& pathText,
                            const NativePath& baseDir) {
    SiteMatchResult result;
    if (!page.isValid() || !IsWeb(page)) return result;
    const passFile file(pathText, baseDir);
    if (!file.IsOpen()) return result;
    result.filePath = file.FilePath();
    if (file.TooLarge()) {
        result.tooLarge = true;
        return result;
    }
    // A site found only over plain http is flagged: "not secure" when none matches.
    const auto judge = [&](const TFoundSection& s, TextEncoding e) {
        const SiteVerdict v = MatchSite(page, FromText(s.name, e), FromText(s.other, e));
        return v == SiteVerdict::Matched     ? SectionVerdict::Take
               : v == SiteVerdict::NotSecure ? SectionVerdict::Flag
                                             : SectionVerdict::Pass;
    };
    bool notSecure = false;
    ScanSections(result.filePath, MaxPassFileBytes, judge, result.section, notSecure, result.encoding);
    result.verdict = result.section.found ? SiteVerdict::Matched
                     : notSecure          ? SiteVerdict::NotSecure
                                          : SiteVerdict::NoMatch;
    return result;
}

} // namespace mizuka
