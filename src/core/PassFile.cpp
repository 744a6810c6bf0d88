#include "core/PassFile.h"

#include <optional>

#include <sys/stat.h>

#include "core/AnsiStrings.h"
#include "core/CodePage.h"
#include "core/FileNames.h"
#include "core/TextIndex.h"

namespace mizuka {

NativePath ResolvePassFilePath(const NativePath& path, const NativePath& baseDir,
                               const NativePath& home) {
    const std::string p = path.empty() ? std::string("password.dat") : path.bytes;
    if (p.front() == PathDelim) return NativePath(p);
    const std::string& h = home.bytes;
    if (p.size() >= 2 && p[0] == '~' && p[1] == PathDelim && !h.empty())
        return NativePath((h.back() == PathDelim ? h : h + PathDelim) + p.substr(2));
    return Join(baseDir, p);
}

passFile::passFile(const std::string& pathText, const NativePath& baseDir) : baseDir_(baseDir) {
    isOpen = true;
    if (open(pathText) != 0) isOpen = false;
}

passFile::~passFile() = default;

int passFile::open(const std::string& pathText) {
    // The path is text of the profile; the file system wants its own encoding.
    const NativePath home = HomeFolder();
    NativePath resolved = ResolvePassFilePath(NativeFromSystem(pathText), baseDir_, home);
    if (!FileExists(resolved)) {
        // Earlier versions saved the fallback path of a folder that the code page cannot
        // hold (josé) in the file system's own bytes, into the profile's text. Such text
        // is a path already: its bytes are taken as they stand, on purpose, so that it
        // still finds its file.
        const NativePath storedBytes(pathText);
        NativePath asStored = ResolvePassFilePath(storedBytes, baseDir_, home);
        if (asStored == resolved || !FileExists(asStored)) return 512;
        resolved = std::move(asStored);
    }
    struct stat st {};
    tooLarge_ = ::stat(resolved.c_str(), &st) == 0 && st.st_size > MaxPassFileBytes;
    filePath_ = std::move(resolved);
    return 0;
}

Exception PassFileTooLarge(const NativePath& filePath) {
    static const std::string text =
        Cp932Literal(" は 64 MB を超えるため、パスワードファイルとして読み込みませんでした"
                     "（サイトの一覧は空です）。データ設定でパスワードファイルを直すと、"
                     "次の起動から使われます");
    return Exception::AboutFile(filePath, text);
}

bool passFile::readSites(TSiteNames& sites) {
    if (!isOpen) return false;
    sites.clear();
    // The file is typed by hand: UTF-8 from a Linux editor is read as such.
    if (tooLarge_) return true;
    struct stat st {};
    if (::stat(filePath_.c_str(), &st) == 0 && st.st_size > 0)
        sites.reserveForFile(static_cast<std::size_t>(st.st_size));
    ScanSectionNames(filePath_, MaxPassFileBytes, sites, encoding_);
    return true;
}

bool passFile::readSites(std::vector<std::string>& sites) {
    TSiteNames names;
    if (!readSites(names)) return false;
    sites.clear();
    sites.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        sites.emplace_back(names[i]);
    return true;
}

std::string passFile::findSite(std::string_view text, std::string_view unicodeText) {
    found_ = TFoundSection();
    if (!isOpen || tooLarge_) return {};
    // The first listed name that occurs in the text, read afresh each call. The text is
    // indexed once, so each name costs about its own length, not the text's. Escapes mean
    // characters only in a Unicode file's names: there the text is joined after a line
    // feed, which no name holds, by its escaped form, and a name occurs exactly when it
    // occurs in one of the two. The encoding is known before the first name is tried.
    const TTextIndex plain(text);
    std::string joined;
    std::optional<TTextIndex> withEscapes;
    auto occurs = [&](std::string_view name, TextEncoding e) {
        if (e == TextEncoding::Cp932 || unicodeText.empty() || unicodeText == text)
            return plain.Occurs(name);
        if (!withEscapes) {
            joined.assign(text);
            joined += '\n';
            joined += unicodeText;
            withEscapes.emplace(joined);
        }
        return withEscapes->Occurs(name);
    };
    ScanFirstSection(filePath_, MaxPassFileBytes, occurs, found_, encoding_);
    return found_.name;
}

const TFoundSection& passFile::look(std::string_view section) {
    // The first section of that name is the one findSite found when the names are equal.
    if (!(found_.found && SameTextAscii(found_.name, section))) {
        found_ = TFoundSection();
        if (isOpen && !tooLarge_)
            ScanFirstSection(
                filePath_, MaxPassFileBytes,
                [section](std::string_view name, TextEncoding) { return SameTextAscii(name, section); },
                found_, encoding_);
    }
    return found_;
}

std::string passFile::readId(std::string_view section) {
    return look(section).id;
}

std::string passFile::readPd(std::string_view section) {
    return look(section).pd;
}

std::string passFile::readOther(std::string_view section) {
    return look(section).other;
}

} // namespace mizuka
