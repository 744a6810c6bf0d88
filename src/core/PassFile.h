#pragma once
// Reader of the user's password file: one section per site, keys "id", "pd", "other".
// Made for one operation and destroyed before it returns. The file is read in pieces and
// never kept whole: the site list keeps only the names; findSite reads the file afresh,
// up to the section it finds, and keeps that section's values, from which the key reads
// of that section answer, so that one lookup reads the file once.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exception.h"
#include "core/NativePath.h"
#include "core/SectionScan.h"
#include "core/SiteNames.h"

namespace mizuka {

class passFile {
public:
    // `pathText` is the path as the profile holds it, code-page-932 text; `baseDir` (with
    // its final "/") is the folder against which a relative path, or an empty one
    // ("password.dat"), is resolved (ProfileLocation::folder).
    passFile(const std::string& pathText, const NativePath& baseDir);
    ~passFile();

    passFile(const passFile&) = delete;
    passFile& operator=(const passFile&) = delete;

    bool IsOpen() const noexcept { return isOpen; }
    // The file is over MaxPassFileBytes: it is not read at all, and the object behaves as
    // for a file without sections.
    bool TooLarge() const noexcept { return tooLarge_; }
    // The file the path names; empty when not open.
    const NativePath& FilePath() const noexcept { return filePath_; }

    // The encoding the file was read in by the last readSites or findSite. Text read from
    // a Unicode file may hold escapes (UnicodeText.h); code-page text never does.
    TextEncoding Encoding() const noexcept { return encoding_; }

    // Fills `sites` with the section names in file order; false when the file is not open.
    bool readSites(TSiteNames& sites);
    bool readSites(std::vector<std::string>& sites);
    // The first section name, in file order, that occurs in `text`, or in a Unicode file
    // also in `unicodeText` (the same text with escapes, as such a file's names hold it);
    // empty when none.
    std::string findSite(std::string_view text, std::string_view unicodeText = {});
    // The values of a section: of the one findSite found last without reading again, of
    // any other from the file as it is now.
    std::string readId(std::string_view section);
    std::string readPd(std::string_view section);
    std::string readOther(std::string_view section);

private:
    int open(const std::string& pathText);
    const TFoundSection& look(std::string_view section);

    bool isOpen = false;
    bool tooLarge_ = false;
    TextEncoding encoding_ = TextEncoding::Cp932;
    NativePath baseDir_;
    NativePath filePath_;
    TFoundSection found_; // what the last pass found
};

// No hand-kept password file comes near this size; a larger one (a wrong path naming a
// disk image or a log) would cost seconds and its size in memory at every read.
inline constexpr long long MaxPassFileBytes = 64LL * 1024 * 1024;

// Exception("<path> は 64 MB を超えるため…"): why a password file over MaxPassFileBytes
// gives no sites.
Exception PassFileTooLarge(const NativePath& filePath);

// Resolves a password-file path: empty means "password.dat"; "~/" at the start means the
// user's home `home`; any other relative path, with or without folders, is taken
// relative to `baseDir`, never to the working folder.
NativePath ResolvePassFilePath(const NativePath& path, const NativePath& baseDir,
                               const NativePath& home);

} // namespace mizuka
