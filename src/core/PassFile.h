#pragma once
// Reader of the user's password file: one section per site, keys "id", "pd", "other".
// Made for one operation and destroyed before it returns.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IniFile.h"

namespace mizuka {

class passFile {
public:
    // `baseDir` is the folder (with its final "/") against which a path without a folder,
    // or an empty path ("password.dat"), is resolved; by default the executable's folder.
    explicit passFile(const std::string& path);
    passFile(const std::string& path, const std::string& baseDir);
    ~passFile();

    passFile(const passFile&) = delete;
    passFile& operator=(const passFile&) = delete;

    bool IsOpen() const noexcept { return isOpen; }

    // Fills `sites` with the section names in file order; false when the file is not open.
    bool readSites(std::vector<std::string>& sites);
    // The first section name, in file order, that occurs in `text`; empty when none.
    std::string findSite(std::string_view text);
    std::string readId(std::string_view section);
    std::string readPd(std::string_view section);
    std::string readOther(std::string_view section);

private:
    int open(const std::string& path);

    std::unique_ptr<TIniFile> iniFile;
    bool isOpen = false;
    std::string baseDir_;
};

// Resolves a password-file path (in the file system's encoding): empty means
// "password.dat"; a path without a folder is taken relative to `baseDir`.
std::string ResolvePassFilePath(const std::string& path, const std::string& baseDir);

} // namespace mizuka
