#include "PassFile.h"

#include <sys/stat.h>

#include "CodePage.h"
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
    struct stat st {};
    tooLarge_ = ::stat(resolved.c_str(), &st) == 0 && st.st_size > MaxPassFileBytes;
    // The file is typed by hand: UTF-8 from a Linux editor is read as such.
    iniFile = std::make_unique<TIniFile>(resolved, BareUtf8::Utf8);
    filePath_ = std::move(resolved);
    return 0;
}

Exception PassFileTooLarge(const std::string& filePath) {
    static const std::string text =
        Cp932Literal(" は 64 MB を超えるため、パスワードファイルとして読み込みませんでした"
                     "（サイトの一覧は空です）。データ設定でパスワードファイルを直すと、"
                     "次の起動から使われます");
    return Exception::AboutFile(filePath, text);
}

bool passFile::readSites(std::vector<std::string>& sites) {
    if (!isOpen) return false;
    if (tooLarge_) {
        sites.clear();
        return true;
    }
    const TIniSnapshot snapshot = iniFile->Snapshot();
    encoding_ = snapshot.Encoding();
    snapshot.ReadSections(sites);
    return true;
}

std::string passFile::findSite(std::string_view text, std::string_view unicodeText) {
    if (!isOpen || tooLarge_) return {};
    // The first listed name that occurs in the text, read afresh each call. The text is
    // indexed once, so each name costs about its own length, not the text's.
    const TIniSnapshot snapshot = iniFile->Snapshot();
    encoding_ = snapshot.Encoding();
    std::string joined(text);
    // Escapes mean characters only in a Unicode file's names. Joined after a line feed,
    // which no name holds, a name occurs exactly when it occurs in one of the two.
    if (encoding_ != TextEncoding::Cp932 && !unicodeText.empty() && unicodeText != text) {
        joined += '\n';
        joined += unicodeText;
    }
    const TTextIndex index(joined);
    return snapshot.FirstSection([&index](std::string_view name) { return index.Occurs(name); });
}

std::string passFile::readId(std::string_view section) {
    return isOpen && !tooLarge_ ? iniFile->ReadString(section, "id", "") : std::string();
}

std::string passFile::readPd(std::string_view section) {
    return isOpen && !tooLarge_ ? iniFile->ReadString(section, "pd", "") : std::string();
}

std::string passFile::readOther(std::string_view section) {
    return isOpen && !tooLarge_ ? iniFile->ReadString(section, "other", "") : std::string();
}

} // namespace mizuka
