#pragma once
// The native-messaging manifests that tell a browser which program is the host
// jp.mizuka.host and which extension may start it: one for the Chromium family
// (allowed_origins), one for Firefox (allowed_extensions). The package installs them
// system-wide (made at build time by data/MakeHostManifests.cpp); `mizuka
// --install-browser-host` writes them for the user, pointing at the host beside that copy.
// Qt Core only: the program links this without the host's other parts.

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mizuka {

inline constexpr char kHostName[] = "jp.mizuka.host";
// The host program's file name.
inline constexpr char kHostProgram[] = "mizuka-browser-host";
// The extension's ids (docs/BROWSER.md): Chromium's from the key in its manifest.
inline constexpr char kChromiumOrigin[] = "chrome-extension://noaakcgeohkefoncadioanagbdaiedop/";
inline constexpr char kFirefoxId[] = "browser@mizuka.jp";

enum class BrowserFamily { Chromium, Firefox };

// The manifest for `family`, naming the host at `hostPath` (an absolute path): JSON text.
QByteArray HostManifest(BrowserFamily family, const QString& hostPath);
// The manifest's file name in each folder: jp.mizuka.host.json.
QString HostManifestFileName();
// Whether `bytes` are a manifest of ours (its name is jp.mizuka.host), whatever it points at.
bool IsOurManifest(const QByteArray& bytes);

struct ManifestFolder {
    BrowserFamily family;
    QString folder; // without a final "/"
};

// Where the browsers read the manifests of every user on Linux: Chromium
// /etc/chromium/native-messaging-hosts, Google Chrome /etc/opt/chrome/native-messaging-hosts,
// Firefox /usr/lib/mozilla/native-messaging-hosts.
std::vector<ManifestFolder> SystemManifestFolders();
// Where they read one user's: Chromium and Google Chrome below their configuration folders
// ($XDG_CONFIG_HOME when it is an absolute path, else ~/.config, as the browsers take it),
// Firefox below ~/.mozilla.
std::vector<ManifestFolder> UserManifestFolders(const QString& home, const QString& xdgConfigHome);

// What installing or removing the user's manifests did: the files written or removed, the
// ours-by-name ones left because they are someone else's, and the first failure (the
// file and the reason), after which nothing more was done.
struct ManifestChange {
    QStringList done;
    QStringList leftAlone;
    QString failedPath;
    QString failure;
};

// Writes each of the user's manifests, atomically, mode 0644, making the folders as needed.
ManifestChange InstallUserManifests(const std::vector<ManifestFolder>& folders,
                                    const QString& hostPath);
// Removes each of the user's manifest files that is ours; nothing is done to the folders.
ManifestChange UninstallUserManifests(const std::vector<ManifestFolder>& folders);

// The host program beside the Mizuka program in `programFolder`, or in the installation's
// program folder for it (`fromBin`: that folder relative to the folder of `mizuka`, as the
// build installs it), with every link resolved; empty when there is none.
QString FindHostProgram(const QString& programFolder, const QString& fromBin);

} // namespace mizuka
