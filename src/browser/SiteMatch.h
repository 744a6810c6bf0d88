#pragma once
// Which site of the password file a page belongs to, so that its ID and password go to
// that site's pages only. A site is a section; its address is its "other" value (what the
// main bar opens), and its name may itself be a host. A page belongs to a site when the
// page's host is the site's host, or a subdomain of it within the same registrable
// domain (public-suffix list); hosts compare in their ASCII (punycode) form; an IP
// address or a name without dots matches only itself. A page over http gets nothing from
// a site whose address is not http.

#include <string>

#include <QString>
#include <QUrl>

#include "core/NativePath.h"
#include "core/SectionScan.h"

namespace mizuka {

enum class SiteVerdict {
    Matched,
    NoMatch,
    NotSecure, // the host matches, but the page is http and the site's address is not
};

// How one site judges a page. `name` is the section's name, `address` its "other" value,
// both as text.
SiteVerdict MatchSite(const QUrl& page, const QString& name, const QString& address);

// The host a text names: an http(s) URL's, or the text's own when it is a host name (with
// a dot, or localhost) or an IP address; empty otherwise. Lower case, ASCII form.
QString HostOf(const QString& text);

// Whether `pageHost` belongs to `siteHost`: the same host, or a subdomain of it with the
// same registrable domain. Both in ASCII form, lower case.
bool HostBelongs(const QString& pageHost, const QString& siteHost);

struct SiteMatchResult {
    SiteVerdict verdict = SiteVerdict::NoMatch;
    TFoundSection section; // Matched: the site's name, ID and password, as the file has them
    TextEncoding encoding = TextEncoding::Cp932;
    bool tooLarge = false; // the password file is too large to be read (PassFileTooLarge)
    NativePath filePath;   // the file read; empty when there is none
};

// The first site of the password file, in file order, that a page matches. The file is
// read in pieces, one section held at a time, and only up to that site. `pathText` and
// `baseDir` as for passFile.
SiteMatchResult FindSiteFor(const QUrl& page, const std::string& pathText,
                            const NativePath& baseDir);

} // namespace mizuka
