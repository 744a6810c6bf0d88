#pragma once
// INI file reader and writer, standing in for the Windows profile functions.
// It holds only the path: every read goes to the file's content at that moment.
//
// Reading: section and key names match ignoring ASCII case; blanks (space, tab) around
// keys, "=" and values are trimmed; one pair of enclosing '"' or '\'' is removed from a
// value; a line whose first non-blank character is ';' is a comment; CR LF, LF and CR end
// a line; the first of duplicate sections and keys wins; values are read whole.
//
// Files with a byte-order mark are read and written in their own encoding (UTF-16 LE or
// BE, UTF-8), all else as code page 932; see UnicodeText.h.
//
// Writing: the file is rewritten atomically (temporary file in the same folder, flushed,
// renamed over the old one, permission bits kept, symlinks followed). Only the lines that
// change are touched; a new key goes after the last key of its section, a new section at
// the end, as "key=value" with CR LF.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "core/Exception.h"
#include "core/NativePath.h"
#include "core/UnicodeText.h"

namespace mizuka {

// Whether a file without a byte-order mark that is valid UTF-8 is read as UTF-8 (the
// password file, typed by hand) or as code page 932 (the profile, which Mizuka writes).
enum class BareUtf8 { Cp932, Utf8 };

class TIniSnapshot;

class TIniFile {
public:
    explicit TIniFile(NativePath fileName, BareUtf8 bareUtf8 = BareUtf8::Cp932);
    ~TIniFile();

    const NativePath& FileName() const noexcept { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Empties `sections`, then adds every section name in file order (first of duplicates).
    void ReadSections(std::vector<std::string>& sections) const;
    // The file's text as it is now, decoded as this reader reads it, for many reads.
    TIniSnapshot Snapshot() const;

    // Writes one value at once. Throws Exception("<path> に書き込めません") when the file
    // cannot be written, and LineBreakRefusal when the value holds CR or LF;
    // the file is then unchanged.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    NativePath fileName_;
    BareUtf8 bareUtf8_;
};

// The text of one file, read once, for many reads that see the same content.
class TIniSnapshot {
public:
    // A file that is missing or cannot be read gives an empty snapshot. A file with a
    // byte-order mark (UTF-16 LE or BE, UTF-8), or valid UTF-8 under BareUtf8::Utf8, is
    // decoded into code-page-932 text (see UnicodeText.h).
    static TIniSnapshot Load(const NativePath& fileName, BareUtf8 bareUtf8 = BareUtf8::Cp932);
    // `bytes` is code-page-932 text, taken as it is.
    explicit TIniSnapshot(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& Bytes() const noexcept { return bytes_; }
    // The encoding the file was read in; Cp932 for text given as it is. Text read from a
    // Unicode file may hold escapes (UnicodeText.h); code-page text never does.
    TextEncoding Encoding() const noexcept { return encoding_; }
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    void ReadSections(std::vector<std::string>& sections) const;
    // The key's value, or nothing when the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // The first name of the ReadSections list for which `match` is true, or empty text;
    // the same result as testing that list in order, without building it.
    std::string FirstSection(const std::function<bool(std::string_view)>& match) const;

private:
    std::string bytes_;
    TextEncoding encoding_ = TextEncoding::Cp932;
};

// Exception("<path>: <what>の値に改行を含めることはできません"): the refusal of a value
// holding CR or LF, `what` (code-page-932 text) naming the value.
Exception LineBreakRefusal(const NativePath& fileName, std::string_view what);

// A batch of writes applied to one file in a single atomic replacement, so that a save
// of many keys is all-or-nothing.
class TIniUpdate {
public:
    // The values are text as the file holds it by the commit, unless `valuesFor` names
    // the encoding of the file they were read or typed for. Values for a Unicode file may
    // hold escapes; should the file be code page 932 by the commit (made anew, or rewritten
    // by another program), they are stored under the code page's rule (Utf8ToCp932) or
    // refused, and code-page values going into a Unicode file may not hold bytes that read
    // as an escape there.
    explicit TIniUpdate(NativePath fileName, std::optional<TextEncoding> valuesFor = std::nullopt);
    ~TIniUpdate();

    // Queues a write; throws LineBreakRefusal at once for a value holding CR
    // or LF, and Exception("<path> に書き込めません") for a section or key that would not
    // read back as itself.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // The same, applied only while the file still holds `held` for the key (nothing: the
    // key is missing), as the commit reads it; so a value another program changed stays.
    void WriteStringIfHeld(std::string_view section, std::string_view key,
                           std::string_view value, std::optional<std::string> held);
    // Reads the file, applies every queued write, and replaces the file when anything
    // changed. Throws Exception("<path> に書き込めません") and leaves the file as it was
    // when it cannot be written. A file made by the commit gets `newFileMode` less the
    // umask.
    void Commit(mode_t newFileMode = 0666);
    // After a commit: whether the queued write `i` (in queuing order) was applied.
    bool Applied(std::size_t i) const { return i < applied_.size() && applied_[i]; }

private:
    struct Write {
        std::string section, key, value;
        bool conditional = false;
        std::optional<std::string> held;
    };
    NativePath fileName_;
    std::optional<TextEncoding> valuesFor_;
    std::vector<Write> writes_;
    std::vector<bool> applied_;
};

} // namespace mizuka
