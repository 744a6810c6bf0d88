#include "PassFile.h"

#include "FileNames.h"
#include "TextIndex.h"

namespace mizuka {

std::string ResolvePassFilePath(const std::string& path, const std::string& baseDir,
                                const std::string& home) {
    const std::string p = path.empty() ? std::string("password.dat") : path;
    if (p.front() == PathDelim) return p;
    if (p.size() >= 2 && p[0] == '~' && p[1] == PathDelim && !home.empty())
        return (home.back() == PathDelim ? home : home + PathDelim) + p.substr(2);
    return baseDir + p;
}

passFile::passFile(const std::string& path, const std::string& baseDir) : baseDir_(baseDir) {
    isOpen = true;
    if (open(path) != 0) isOpen = false;
}

passFile::~passFile() = default;

int passFile::open(const std::string& path) {
    // The path is text of the profile; the file system wants its own encoding.
    const std::string home = HomeFolder();
    std::string resolved = ResolvePassFilePath(NativeFromSystem(path), baseDir_, home);
    if (!FileExists(resolved)) {
        // Earlier versions saved the fallback path of a folder that the code page cannot
        // hold (josé) in the file system's own bytes; such a path still finds its file.
        std::string asStored = ResolvePassFilePath(path, baseDir_, home);
        if (asStored == resolved || !FileExists(asStored)) return 512;
        resolved = std::move(asStored);
    }
    // The file is typed by hand: UTF-8 from a Linux editor is read as such.
    iniFile = std::make_unique<TIniFile>(resolved, BareUtf8::Utf8);
    return 0;
}

bool passFile::readSites(std::vector<std::string>& sites) {
    if (!isOpen) return false;
    iniFile->ReadSections(sites);
    return true;
}

std::string passFile::findSite(std::string_view text) {
    if (!isOpen) return {};
    // The first listed name that occurs in the text, read afresh each call. The text is
    // indexed once, so each name costs about its own length, not the text's.
    const TTextIndex index(text);
    return iniFile->Snapshot().FirstSection(
        [&index](std::string_view name) { return index.Occurs(name); });
}

std::string passFile::readId(std::string_view section) {
    return isOpen ? iniFile->ReadString(section, "id", "") : std::string();
}

std::string passFile::readPd(std::string_view section) {
    return isOpen ? iniFile->ReadString(section, "pd", "") : std::string();
}

std::string passFile::readOther(std::string_view section) {
    return isOpen ? iniFile->ReadString(section, "other", "") : std::string();
}

} // namespace mizuka
