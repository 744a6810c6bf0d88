// The INI reader on any bytes: no crash, hang or out-of-bounds read, and every read agrees
// with the plain reference reader (sections in file order, first of duplicates wins,
// ASCII-only case folding, blanks and one pair of quotes removed). The same bytes behind
// each byte-order mark, and as a password file without one, are read as the reference
// decodes them, and decode and encode back to themselves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/UnicodeText.h"
#include "FuzzFiles.h"
#include "Reference.h"

using namespace mizuka;

namespace {

const char kDefault[] = "\x01missing";

// Case variants of a name: as written, ASCII upper and lower (single-byte letters only
// change, as folding never touches a second byte), and one with the raw bytes flipped.
std::vector<std::string> Variants(const std::string& name) {
    std::vector<std::string> out{name, ref::Fold(name)};
    std::string lower = name;
    for (std::size_t b : ref::Boundaries(name))
        if (lower[b] >= 'A' && lower[b] <= 'Z') lower[b] = static_cast<char>(lower[b] + 32);
    out.push_back(lower);
    std::string flipped = name; // may fold a second byte: must then not match
    for (char& c : flipped)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c ^= 0x20;
    out.push_back(flipped);
    return out;
}

void CheckRead(const TIniSnapshot& snap, const ref::Ini& ini, const std::string& section,
               const std::string& key) {
    const std::string got = snap.ReadString(section, key, kDefault);
    const auto want = ini.Read(section, key);
    REF_CHECK(got == (want ? *want : std::string(kDefault)));
    if (want) REF_CHECK(want->find_first_of("\r\n") == std::string::npos);
}

// The bytes as a file in each Unicode encoding, and as a password file.
void CheckUnicode(const std::string& bytes) {
    const std::string path = fuzzfiles::ScratchDir() + "/unicode.ini";
    for (ref::Enc e : {ref::Enc::Utf16Le, ref::Enc::Utf16Be, ref::Enc::Utf8Mark, ref::Enc::Utf8}) {
        const std::string file = ref::Mark(e) + bytes;
        const bool password = e == ref::Enc::Utf8;
        const ref::Enc as = ref::EncodingOf(file, password);
        const std::string text = ref::DecodeFile(file, as);
        fuzzfiles::Put(path, file);
        const TIniSnapshot snap =
            TIniSnapshot::Load(NativePath(path), password ? BareUtf8::Utf8 : BareUtf8::Cp932);
        REF_CHECK(snap.Bytes() == text);
        const ref::Ini ini = ref::Ini::Parse(text);
        std::vector<std::string> sections;
        TIniFile(NativePath(path), password ? BareUtf8::Utf8 : BareUtf8::Cp932)
            .ReadSections(sections);
        REF_CHECK(sections == ini.SectionNames());
        if (!ini.sections.empty() && !ini.sections.front().keys.empty())
            CheckRead(snap, ini, ini.sections.front().name,
                      ini.sections.front().keys.front().first);
        if (as == ref::Enc::Cp932) continue;
        // Nothing is lost: the text encodes back to the file, the odd byte of UTF-16 last.
        const TextEncoding enc = as == ref::Enc::Utf16Le   ? TextEncoding::Utf16Le
                                 : as == ref::Enc::Utf16Be ? TextEncoding::Utf16Be
                                 : as == ref::Enc::Utf8    ? TextEncoding::Utf8
                                                           : TextEncoding::Utf8Mark;
        REF_CHECK(DetectEncoding(file, password) == enc);
        const DecodedText d = DecodeText(file, enc);
        std::string back(EncodingMark(enc));
        REF_CHECK(EncodeText(d.text, enc, back));
        REF_CHECK(back + d.tail == file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TIniSnapshot snap(bytes);
    const ref::Ini ini = ref::Ini::Parse(bytes);

    std::vector<std::string> sections{"stale"}; // ReadSections empties the list first
    snap.ReadSections(sections);
    REF_CHECK(sections == ini.SectionNames());

    int budget = 64; // keeps a file of thousands of keys from turning into a slow input
    for (const ref::Section& s : ini.sections) {
        for (const std::string& sv : Variants(s.name)) {
            CheckRead(snap, ini, sv, "\x01none");
            for (const auto& kv : s.keys) {
                for (const std::string& kv2 : Variants(kv.first)) {
                    CheckRead(snap, ini, sv, kv2);
                    if (--budget <= 0) break;
                }
                if (budget <= 0) break;
            }
            if (budget <= 0) break;
        }
        if (budget <= 0) break;
    }
    CheckRead(snap, ini, "", "");

    // The file-based reader sees the same bytes, unless they start with a byte-order mark.
    const std::string path = fuzzfiles::ScratchDir() + "/read.ini";
    fuzzfiles::Put(path, bytes);
    if (ref::EncodingOf(bytes, false) != ref::Enc::Cp932) {
        CheckUnicode(bytes);
        return 0;
    }
    const TIniFile file{NativePath(path)};
    std::vector<std::string> fromFile;
    file.ReadSections(fromFile);
    REF_CHECK(fromFile == sections);
    if (!ini.sections.empty() && !ini.sections.front().keys.empty()) {
        const auto& s = ini.sections.front();
        REF_CHECK(file.ReadString(s.name, s.keys.front().first, kDefault) ==
                  snap.ReadString(s.name, s.keys.front().first, kDefault));
    }
    REF_CHECK(TIniSnapshot::Load(NativePath(path)).Bytes() == bytes);
    CheckUnicode(bytes);
    return 0;
}
