#include "PassFile.h"

#include "AnsiStrings.h"
#include "FileNames.h"

namespace mizuka {

std::string ResolvePassFilePath(const std::string& path, const std::string& baseDir) {
    const std::string p = path.empty() ? std::string("password.dat") : path;
    if (p.find(PathDelim) != std::string::npos) return p;
    return baseDir + p;
}

passFile::passFile(const std::string& path) : passFile(path, ExtractFilePath(ExecutablePath())) {}

passFile::passFile(const std::string& path, const std::string& baseDir) : baseDir_(baseDir) {
    isOpen = true;
    if (open(path) != 0) isOpen = false;
}

passFile::~passFile() = default;

int passFile::open(const std::string& path) {
    const std::string resolved = ResolvePassFilePath(path, baseDir_);
    if (!FileExists(resolved)) return 512;
    iniFile = std::make_unique<TIniFile>(resolved);
    return 0;
}

bool passFile::readSites(std::vector<std::string>& sites) {
    if (!isOpen) return false;
    iniFile->ReadSections(sites);
    return true;
}

std::string passFile::findSite(std::string_view text) {
    if (!isOpen) return {};
    std::vector<std::string> names;
    iniFile->ReadSections(names);
    for (const std::string& name : names)
        if (AnsiPos(name, text) != 0) return name;
    return {};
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
