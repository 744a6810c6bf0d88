#include "gui/desktop/BrowserHostCommand.h"

#include <QFile>
#include <QString>

#include "browser/HostManifests.h"
#include "gui/desktop/CommandLineTexts.h"

namespace mizuka {

namespace {

QString Text(const char* english, const char* japanese) {
    return QString::fromUtf8(InMessageLanguage(english, japanese));
}

std::vector<ManifestFolder> Folders(const std::string& home, const std::string& xdgConfigHome) {
    return UserManifestFolders(QFile::decodeName(home.c_str()), QFile::decodeName(xdgConfigHome.c_str()));
}

std::string Lines(const QStringList& lines) {
    return lines.isEmpty() ? std::string() : (lines.join(u'\n') + u'\n').toStdString();
}

} // namespace

CommandOutcome InstallBrowserHost(const std::string& programFolder, const std::string& home,
                                  const std::string& xdgConfigHome) {
    const QString folder = QFile::decodeName(programFolder.c_str());
#ifdef MIZUKA_HOST_FROM_BIN
    const QString host = FindHostProgram(folder, QStringLiteral(MIZUKA_HOST_FROM_BIN));
#else
    const QString host = FindHostProgram(folder, {});
#endif
    if (host.isEmpty())
        return {1, {},
                Lines({Text("mizuka: the browser host %1 is not beside this program in %2; "
                            "nothing was written",
                            "mizuka: ブラウザー用ホスト %1 がこのプログラムの隣（%2）にないので、"
                            "何も書きませんでした")
                           .arg(QString::fromLatin1(kHostProgram), folder)})};
    if (home.empty() || home.front() != '/')
        return {1, {}, Lines({Text("mizuka: the home folder is not known (HOME); nothing was written",
                                   "mizuka: ホームフォルダーが分からない（HOME）ので、何も書きませんでした")})};
    const ManifestChange change = InstallUserManifests(Folders(home, xdgConfigHome), host);
    QStringList out;
    for (const QString& path : change.done)
        out << Text("mizuka: wrote %1", "mizuka: %1 を書きました").arg(path);
    if (!change.failure.isEmpty())
        return {1, Lines(out),
                Lines({Text("mizuka: cannot write %1 (%2)", "mizuka: %1 に書き込めません（%2）")
                           .arg(change.failedPath, change.failure)})};
    out << Text("mizuka: Chromium, Google Chrome and Firefox now start the host %1",
                "mizuka: Chromium・Google Chrome・Firefox はホスト %1 を使います")
               .arg(host);
    return {0, Lines(out), {}};
}

CommandOutcome UninstallBrowserHost(const std::string& home, const std::string& xdgConfigHome) {
    if (home.empty() || home.front() != '/')
        return {1, {}, Lines({Text("mizuka: the home folder is not known (HOME); nothing was removed",
                                   "mizuka: ホームフォルダーが分からない（HOME）ので、何も削除しませんでした")})};
    const ManifestChange change = UninstallUserManifests(Folders(home, xdgConfigHome));
    QStringList out;
    for (const QString& path : change.done)
        out << Text("mizuka: removed %1", "mizuka: %1 を削除しました").arg(path);
    for (const QString& path : change.leftAlone)
        out << Text("mizuka: left %1: it is not the manifest of Mizuka's host",
                    "mizuka: %1 は Mizuka のホストのマニフェストではないので残しました")
                   .arg(path);
    if (!change.failure.isEmpty())
        return {1, Lines(out),
                Lines({Text("mizuka: cannot remove %1 (%2)", "mizuka: %1 を削除できません（%2）")
                           .arg(change.failedPath, change.failure)})};
    if (change.done.isEmpty() && change.leftAlone.isEmpty())
        out << Text("mizuka: no manifest of the browser host was there",
                    "mizuka: ブラウザー用ホストのマニフェストはありませんでした");
    return {0, Lines(out), {}};
}

} // namespace mizuka
