#include "browser/HostManifests.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace mizuka {

namespace {

constexpr auto kManifestMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ReadGroup | QFileDevice::ReadOther;

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder and any missing parent, each as the umask leaves it (the browsers' own folders
// are made alike); false with the reason, naming the first one that could not be made.
bool MakeFolders(const QString& folder, ManifestChange& change) {
    QString made;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) == 0 || errno == EEXIST) continue;
        change.failedPath = made;
        change.failure = Reason(errno);
        return false;
    }
    if (QFileInfo(folder).isDir()) return true;
    change.failedPath = folder;
    change.failure = Reason(ENOTDIR);
    return false;
}

} // namespace

QByteArray HostManifest(BrowserFamily family, const QString& hostPath) {
    QJsonObject manifest{
        {QStringLiteral("name"), QString::fromLatin1(kHostName)},
        {QStringLiteral("description"),
         QStringLiteral("Mizuka: the values of your profile for the fields of a web form")},
        {QStringLiteral("path"), hostPath},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    if (family == BrowserFamily::Chromium)
        manifest.insert(QStringLiteral("allowed_origins"),
                        QJsonArray{QString::fromLatin1(kChromiumOrigin)});
    else
        manifest.insert(QStringLiteral("allowed_extensions"),
                        QJsonArray{QString::fromLatin1(kFirefoxId)});
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

QString HostManifestFileName() {
    return QString::fromLatin1(kHostName) + QStringLiteral(".json");
}

bool IsOurManifest(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isObject() && doc.object().value(QStringLiteral("name")).toString() ==
                                 QLatin1String(kHostName);
}

std::vector<ManifestFolder> SystemManifestFolders() {
    return {
        {BrowserFamily::Chromium, QStringLiteral("/etc/chromium/native-messaging-hosts")},
        {BrowserFamily::Chromium, QStringLiteral("/etc/opt/chrome/native-messaging-hosts")},
        {BrowserFamily::Firefox, QStringLiteral("/usr/lib/mozilla/native-messaging-hosts")},
    };
}

std::vector<ManifestFolder> UserManifestFolders(const QString& home, const QString& xdgConfigHome) {
    const QString config = xdgConfigHome.startsWith(u'/') ? QDir::cleanPath(xdgConfigHome)
                                                          : QDir::cleanPath(home + QStringLiteral("/.config"));
    return {
        {BrowserFamily::Chromium, config + QStringLiteral("/chromium/NativeMessagingHosts")},
        {BrowserFamily::Chromium, config + QStringLiteral("/google-chrome/NativeMessagingHosts")},
        {BrowserFamily::Firefox, QDir::cleanPath(home + QStringLiteral("/.mozilla/native-messaging-hosts"))},
    };
}

ManifestChange InstallUserManifests(const std::vector<ManifestFolder>& folders,
                                    const QString& hostPath) {
    ManifestChange change;
    for (const ManifestFolder& f : folders) {
        if (!MakeFolders(f.folder, change)) return change;
        const QString path = f.folder + u'/' + HostManifestFileName();
        QSaveFile file(path);
        const QByteArray bytes = HostManifest(f.family, hostPath);
        // The temporary file is made where the manifest goes: a folder that refuses it
        // refuses the manifest.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kManifestMode) ||
            file.write(bytes) != bytes.size() || !file.commit()) {
            change.failedPath = path;
            change.failure = file.errorString();
            return change;
        }
        change.done << path;
    }
    return change;
}

ManifestChange UninstallUserManifests(const std::vector<ManifestFolder>& folders) {
    ManifestChange change;
    for (const ManifestFolder& f : folders) {
        const QString path = f.folder + u'/' + HostManifestFileName();
        QFile file(path);
        if (!QFileInfo(path).isFile()) continue;
        // A manifest is small; a file far larger, or unreadable, is not one of ours.
        if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 16) || !IsOurManifest(file.readAll())) {
            change.leftAlone << path;
            continue;
        }
        file.close();
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            change.failedPath = path;
            change.failure = Reason(errno);
            return change;
        }
        change.done << path;
    }
    return change;
}

QString FindHostProgram(const QString& programFolder, const QString& fromBin) {
    QStringList candidates{programFolder + u'/' + QString::fromLatin1(kHostProgram)};
    if (!fromBin.isEmpty())
        candidates << QDir::cleanPath(programFolder + u'/' + fromBin + u'/' +
                                      QString::fromLatin1(kHostProgram));
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return info.canonicalFilePath();
    }
    return {};
}

} // namespace mizuka
