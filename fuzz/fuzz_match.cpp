// AnsiPos, LastDelimiter, the ASCII case folding and the site lookup against the plain
// reference of the boundary rule: a match or delimiter never starts on the second byte of
// a double-byte character, and the lookup finds the first section, in file order, whose
// name occurs in the text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AnsiStrings.h"
#include "FuzzFiles.h"
#include "IniFile.h"
#include "PassFile.h"
#include "Reference.h"

using namespace mizuka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string pattern = in.ConsumeRandomLengthString(16);
    const std::string delimiters = in.ConsumeRandomLengthString(4);
    const std::string text = in.ConsumeRandomLengthString(256);
    const std::string file = in.ConsumeRemainingBytesAsString();

    REF_CHECK(AnsiPos(pattern, text) == ref::AnsiPos(pattern, text));
    REF_CHECK(LastDelimiter(delimiters, text) == ref::LastDelimiter(delimiters, text));
    REF_CHECK(AnsiUpperAscii(text) == ref::Fold(text));
    REF_CHECK(SameTextAscii(pattern, text) == ref::SameName(pattern, text));
    REF_CHECK(SameTextAscii(text, ref::Fold(text)));

    // The site lookup over a password file made of the remaining bytes.
    std::string want;
    for (const std::string& name : ref::Ini::Parse(file).SectionNames())
        if (ref::AnsiPos(name, text) > 0) {
            want = name;
            break;
        }
    const std::string path = fuzzfiles::ScratchDir() + "/password.dat";
    fuzzfiles::Put(path, file);
    passFile pf(path);
    REF_CHECK(pf.IsOpen());
    REF_CHECK(pf.findSite(text) == want);
    return 0;
}
