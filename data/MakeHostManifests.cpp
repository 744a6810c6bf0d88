// Writes the browser host's manifests that the package installs system-wide, from the same
// code that `mizuka --install-browser-host` writes them with (browser/HostManifests.h):
//
//     mizuka_hostmanifests OUTPUT_FOLDER HOST_PATH
//
// gives OUTPUT_FOLDER/chromium.json (Chromium and Google Chrome) and firefox.json, each
// naming the host at HOST_PATH.

#include <cstdio>

#include <QFile>
#include <QString>

#include "browser/HostManifests.h"

using namespace mizuka;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mizuka_hostmanifests OUTPUT_FOLDER HOST_PATH\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    const QString host = QFile::decodeName(argv[2]);
    if (!host.startsWith(u'/')) {
        std::fprintf(stderr, "%s: the host's path must be absolute\n", argv[2]);
        return 2;
    }
    for (const auto& [family, name] : {std::pair{BrowserFamily::Chromium, "chromium.json"},
                                       std::pair{BrowserFamily::Firefox, "firefox.json"}}) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        QFile file(path);
        const QByteArray bytes = HostManifest(family, host);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
