// AnsiPos, the text index, LastDelimiter, the ASCII case folding and the site lookup
// against the plain reference of the boundary rule: a match or delimiter never starts on
// the second byte of a double-byte character, and the lookup finds the first listed
// section, in file order, whose name occurs in the text.
//
// The password file is the input's last bytes plus up to 255 sections whose names are
// cut from the text (some with a letter's case changed, some repeated), so that long
// texts meet many names that occur in them, on boundaries and off them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/AnsiStrings.h"
#include "core/IniFile.h"
#include "core/PassFile.h"
#include "core/TextIndex.h"
#include "FuzzFiles.h"
#include "Reference.h"

using namespace mizuka;

namespace {

// Sections named by runs of the text, chosen by the input.
std::string CutNames(FuzzedDataProvider& in, const std::string& text) {
    std::string out;
    const int count = in.ConsumeIntegral<std::uint8_t>();
    for (int i = 0; i < count && !text.empty() && in.remaining_bytes() > 0; ++i) {
        const std::size_t from = in.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1);
        const std::size_t len = in.ConsumeIntegralInRange<std::size_t>(1, 48);
        std::string name = text.substr(from, len);
        const std::uint8_t how = in.ConsumeIntegral<std::uint8_t>();
        if (how & 1) name.back() ^= 0x20; // a letter's other case, or another byte
        if (how & 2) name += static_cast<char>(how); // runs on past the text
        out += (how & 4 ? " [" : "[") + name + "]\n";
        if (how & 8) out += "id=" + std::to_string(i) + "\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string pattern = in.ConsumeRandomLengthString(16);
    const std::string delimiters = in.ConsumeRandomLengthString(4);
    const std::string text = in.ConsumeRandomLengthString(4096);
    const bool namesFirst = in.ConsumeBool();
    const std::string cut = CutNames(in, text);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const std::string file = namesFirst ? cut + rest : rest + "\n" + cut;

    REF_CHECK(AnsiPos(pattern, text) == ref::AnsiPos(pattern, text));
    const TTextIndex index(text);
    REF_CHECK(index.Occurs(pattern) == (ref::AnsiPos(pattern, text) > 0));
    REF_CHECK(LastDelimiter(delimiters, text) == ref::LastDelimiter(delimiters, text));
    REF_CHECK(AnsiUpperAscii(text) == ref::Fold(text));
    REF_CHECK(SameTextAscii(pattern, text) == ref::SameName(pattern, text));
    REF_CHECK(SameTextAscii(text, ref::Fold(text)));

    // The site lookup over the password file. The reference tries every listed name at
    // every boundary of the text.
    const std::vector<std::size_t> boundaries = ref::Boundaries(text);
    std::string want;
    // The file is read as the password file is: UTF-8 or behind a mark, decoded.
    const std::string fileText = ref::DecodeFile(file, ref::EncodingOf(file, true));
    for (const std::string& name : ref::Ini::Parse(fileText).SectionNames()) {
        bool found = false;
        for (std::size_t b : boundaries)
            if (!name.empty() && text.compare(b, name.size(), name) == 0) {
                found = true;
                break;
            }
        REF_CHECK(index.Occurs(name) == found);
        if (found) {
            want = name;
            break;
        }
    }
    const std::string path = fuzzfiles::ScratchDir() + "/password.dat";
    fuzzfiles::Put(path, file);
    passFile pf(path, NativePath("/"));
    REF_CHECK(pf.IsOpen());
    REF_CHECK(pf.findSite(text) == want);
    return 0;
}
