#include "instance/InstanceSockets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "text/CodePageQString.h"

namespace mizuka {

QString CanonicalProfilePath(const QString& profileFile) {
    QString path = QDir::cleanPath(QFileInfo(profileFile).absoluteFilePath());
    // A link to a file not made yet leads where the file will be.
    for (int hops = 0; hops < 40 && QFileInfo(path).isSymLink() && !QFileInfo::exists(path); ++hops)
        path = QDir::cleanPath(QFileInfo(path).symLinkTarget());
    QString rest;
    // Up to the nearest part that exists ("/" at the latest), which is resolved.
    for (;;) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (!resolved.isEmpty())
            return rest.isEmpty() ? resolved : QDir::cleanPath(resolved + QLatin1Char('/') + rest);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return path;
        const QString name = path.mid(slash + 1);
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
}

namespace {

QString SocketNamed(const QString& runtime, const QByteArray& key) {
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/mizuka-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString Runtime() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The file's own socket, empty while there is no file.
QString FileSocketPath(const QString& runtime, const NativePath& profileFile) {
    struct stat st {};
    if (runtime.isEmpty() || ::stat(profileFile.c_str(), &st) != 0) return {};
    // Not a path: a canonical path always starts with "/".
    return SocketNamed(runtime, "file " + QByteArray::number(quint64(st.st_dev)) + ' ' +
                                    QByteArray::number(quint64(st.st_ino)));
}

QString PathSocketPath(const QString& runtime, const NativePath& profileFile) {
    if (runtime.isEmpty()) return {};
    return SocketNamed(runtime, QFile::encodeName(CanonicalProfilePath(FromNativePath(profileFile))));
}

} // namespace

QString InstanceFileSocketPath(const NativePath& profileFile) {
    return FileSocketPath(Runtime(), profileFile);
}

QString InstanceSocketPath(const NativePath& profileFile) {
    const QStringList paths = InstanceSocketPaths(profileFile);
    return paths.value(0);
}

QStringList InstanceSocketPaths(const NativePath& profileFile) {
    const QString runtime = Runtime();
    QStringList paths;
    for (const QString& path : {FileSocketPath(runtime, profileFile), PathSocketPath(runtime, profileFile)})
        if (!path.isEmpty()) paths << path;
    return paths;
}

} // namespace mizuka
