// The writer against the reader: for any file and any writes of keys and values, the file
// reads back with the written values, every other key reads as before, the section list
// only grows at its end, a write of the value already there leaves the file byte for byte,
// a refused write (CR or LF in the value, a name that cannot be written) leaves it as it
// was, and no temporary file is left behind. A file behind a byte-order mark (UTF-16 LE or
// BE, UTF-8) is checked on its text as the reference decodes it, keeps its encoding, and
// refuses only text it cannot hold.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/IniFile.h"
#include "FuzzFiles.h"
#include "Reference.h"

using namespace mizuka;

namespace {

struct Write {
    std::string section, key, value;
};

// Picks a name that exists in the file most of the time, so the fuzzer reaches in-place
// replacement and insertion into a section, not only appending.
Write MakeWrite(FuzzedDataProvider& in, const ref::Ini& old, ref::Enc enc) {
    Write w;
    const int mode = in.ConsumeIntegralInRange(0, 3);
    if (mode < 3 && !old.sections.empty()) {
        const auto& s =
            old.sections[in.ConsumeIntegralInRange<std::size_t>(0, old.sections.size() - 1)];
        w.section = s.name;
        if (mode < 2 && !s.keys.empty())
            w.key = s.keys[in.ConsumeIntegralInRange<std::size_t>(0, s.keys.size() - 1)].first;
        else
            w.key = in.ConsumeRandomLengthString(12);
        if (in.ConsumeBool()) w.section = ref::Fold(w.section);
    } else {
        w.section = in.ConsumeRandomLengthString(12);
        w.key = in.ConsumeRandomLengthString(12);
    }
    w.value = in.ConsumeRandomLengthString(40);
    // In a Unicode file, mostly text it can hold: the bytes taken as that encoding.
    if (enc != ref::Enc::Cp932 && in.ConsumeBool())
        w.value = ref::DecodeFile(ref::Mark(enc) + w.value, enc);
    if (mode == 1 && !old.sections.empty()) { // the value already there
        if (auto v = old.Read(w.section, w.key)) w.value = *v;
    }
    return w;
}

bool HasBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// Lines with their terminators, as they stand in the file.
std::vector<std::string> RawLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back(text.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// Every line of the old file is still there, in order, except the key lines whose value
// was replaced and a last line that gained a line end: at most one line per write. Lines
// are matched by a longest common subsequence, on files small enough for it.
void CheckUntouched(std::string_view before, std::string_view after, std::size_t writes) {
    std::vector<std::string> old = RawLines(before);
    const std::vector<std::string> now = RawLines(after);
    if (old.size() > 400 || now.size() > 400) return;
    const bool lastOpen = !old.empty() && old.back().find_first_of("\r\n") == std::string::npos;
    const std::size_t n = old.size(), m = now.size();
    std::vector<std::vector<uint16_t>> lcs(n + 1, std::vector<uint16_t>(m + 1, 0));
    auto same = [&](std::size_t i, std::size_t j) {
        return now[j] == old[i] || (lastOpen && i + 1 == n && now[j] == old[i] + "\r\n");
    };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            lcs[i][j] = same(i, j) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::size_t changed = 0;
    for (std::size_t i = 0, j = 0; i < n;) {
        if (j < m && same(i, j) && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
            ++i, ++j;
        } else if (j < m && lcs[i][j + 1] >= lcs[i + 1][j]) {
            ++j; // an inserted line
        } else {
            ++changed; // replaced in place: it must have been a key line
            const std::string_view t = ref::Trim(old[i]);
            REF_CHECK(old[i].find('=') != std::string::npos && !t.empty() && t.front() != ';');
            ++i;
        }
    }
    REF_CHECK(changed <= writes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int count = in.ConsumeIntegralInRange(1, 3);
    const bool batch = in.ConsumeBool();
    const int pick = in.ConsumeIntegralInRange(0, 7);
    const ref::Enc chosen = pick == 5   ? ref::Enc::Utf16Le
                            : pick == 6 ? ref::Enc::Utf16Be
                            : pick == 7 ? ref::Enc::Utf8Mark
                                        : ref::Enc::Cp932;
    const std::string original = ref::Mark(chosen) + in.ConsumeRemainingBytesAsString();
    const ref::Enc enc = ref::EncodingOf(original, false);
    const std::string oldText = ref::DecodeFile(original, enc);
    // The writes are drawn after the file, from the same bytes, so re-parse a copy.
    FuzzedDataProvider picks(data, size);
    picks.ConsumeIntegralInRange(1, 3);
    picks.ConsumeBool();
    picks.ConsumeIntegralInRange(0, 7);
    const ref::Ini old = ref::Ini::Parse(oldText);
    std::vector<Write> writes;
    for (int i = 0; i < count; ++i)
        writes.push_back(MakeWrite(picks, old, enc));

    const std::string dir = fuzzfiles::ScratchDir();
    const std::string path = dir + "/write.ini";
    fuzzfiles::Put(path, original);

    // Which writes the reader must see afterwards (the last write of a name wins).
    bool refused = false;
    std::vector<Write> done;
    try {
        if (batch) {
            TIniUpdate update{NativePath(path)};
            for (const Write& w : writes) {
                update.WriteString(w.section, w.key, w.value);
                done.push_back(w);
            }
            update.Commit();
        } else {
            for (const Write& w : writes) {
                TIniFile(NativePath(path)).WriteString(w.section, w.key, w.value);
                done.push_back(w);
            }
        }
    } catch (const Exception&) {
        refused = true;
    }
    const std::string after = fuzzfiles::Get(path);
    if (std::getenv("FUZZ_DEBUG")) { // shows what a reproducer does
        auto show = [](const char* what, const std::string& b) {
            std::fprintf(stderr, "%s:", what);
            for (unsigned char c : b)
                std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
            std::fprintf(stderr, "\n");
        };
        show("before", original);
        for (const Write& w : writes)
            show("write", "[" + w.section + "] " + w.key + " = " + w.value);
        show("after", after);
        std::fprintf(stderr, "refused: %d, batch: %d\n", refused, batch);
    }
    REF_CHECK(fuzzfiles::List(dir).size() == 1); // no temporary file left

    if (refused) {
        // The refused write must be one that could not read back. A batch refused when
        // committed holds one that the file's encoding cannot store.
        auto unstorable = [&](const Write& w) {
            return !ref::Storable(w.value, enc) || !ref::Storable(w.section, enc) ||
                   !ref::Storable(w.key, enc);
        };
        if (done.size() == writes.size()) {
            REF_CHECK(batch && std::any_of(done.begin(), done.end(), unstorable));
        } else {
            const Write& w = writes[done.size()];
            REF_CHECK(HasBreak(w.value) || !ref::WritableSection(w.section) ||
                      !ref::WritableKey(w.key) || unstorable(w));
        }
        // A batch writes nothing; single writes keep the ones before the refusal.
        if (batch) {
            REF_CHECK(after == original);
            return 0;
        }
    } else {
        for (const Write& w : writes)
            REF_CHECK(!HasBreak(w.value));
    }

    // The file keeps its encoding, and the odd last byte of UTF-16 stays last.
    REF_CHECK(ref::EncodingOf(after, false) == enc);
    if ((enc == ref::Enc::Utf16Le || enc == ref::Enc::Utf16Be) && original.size() % 2 != 0)
        REF_CHECK(after.size() % 2 != 0 && after.back() == original.back());
    const std::string afterText = ref::DecodeFile(after, enc);
    const ref::Ini now = ref::Ini::Parse(afterText);
    auto writtenLast = [&](const std::string& s, const std::string& k) -> const Write* {
        const Write* hit = nullptr;
        for (const Write& w : done)
            if (ref::SameName(w.section, s) && ref::SameName(w.key, k)) hit = &w;
        return hit;
    };
    for (const Write& w : done) {
        const auto v = now.Read(w.section, w.key);
        REF_CHECK(v && *v == writtenLast(w.section, w.key)->value);
        REF_CHECK(TIniFile(NativePath(path)).ReadString(w.section, w.key, "\x01") == *v);
    }
    for (const ref::Section& s : old.sections)
        for (const auto& kv : s.keys)
            if (!writtenLast(s.name, kv.first))
                REF_CHECK(now.Read(s.name, kv.first) == old.Read(s.name, kv.first));

    // The sections: the old list, then the new ones in the order they were first written.
    std::vector<std::string> expected = old.SectionNames();
    for (const Write& w : done) {
        bool known = false;
        for (const std::string& n : expected)
            known = known || ref::SameName(n, w.section);
        if (!known) expected.push_back(w.section);
    }
    REF_CHECK(now.SectionNames() == expected);

    // Nothing changed in value: the file is byte for byte as it was.
    bool same = true;
    for (const Write& w : done)
        same = same && old.Read(w.section, w.key) == w.value;
    if (same) REF_CHECK(after == original);
    CheckUntouched(oldText, afterText, done.size());
    return 0;
}
