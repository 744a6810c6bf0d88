// The journal of a save in place: any bytes at a journal's name parse or are refused,
// never read past their end whatever their sizes claim; a journal written reads back the
// same; and how a file stands to a journal agrees with the plain reference that tries
// every point at which a write into the file could have been cut.
//
// The input gives old and new bytes, then a file: a cut of the new bytes over the old
// ones at a point the input chooses, with a byte changed or not, or the input's last
// bytes as they are.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/SaveJournal.h"

using namespace mizuka;

namespace {

JournalFit ReferenceFit(const SaveJournal& j, const std::string& file) {
    const std::string &o = j.oldBytes, &n = j.newBytes;
    if (file == n) return JournalFit::New;
    if (!j.knowsOld)
        return !file.empty() && n.compare(0, file.size(), file) == 0 ? JournalFit::Torn
                                                                     : JournalFit::Other;
    if (file == o) return JournalFit::Old;
    for (std::size_t t = 0; t <= n.size(); ++t)
        if (n.substr(0, t) + (t < o.size() ? o.substr(t) : std::string()) == file)
            return JournalFit::Torn;
    return JournalFit::Other;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        SaveJournal any;
        if (ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size), any) &&
            any.target.empty())
            std::abort();
    }
    FuzzedDataProvider in(data, size);
    SaveJournal j;
    j.dev = in.ConsumeIntegral<std::uint32_t>();
    j.ino = in.ConsumeIntegral<std::uint64_t>();
    j.target = NativePath("/p/" + in.ConsumeRandomLengthString(40));
    j.knowsOld = in.ConsumeBool();
    j.oldBytes = j.knowsOld ? in.ConsumeRandomLengthString(300) : std::string();
    j.newBytes = in.ConsumeRandomLengthString(300);
    const std::uint8_t how = in.ConsumeIntegral<std::uint8_t>();
    std::string file;
    if (how & 1) {
        const std::size_t t = in.ConsumeIntegralInRange<std::size_t>(0, j.newBytes.size());
        file = j.newBytes.substr(0, t);
        if (t < j.oldBytes.size()) file += j.oldBytes.substr(t);
        if ((how & 2) && !file.empty())
            file[in.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1)] ^= how | 1;
    } else {
        file = in.ConsumeRemainingBytesAsString();
    }

    // Written in the current form, it reads back as it was.
    SaveJournal back;
    const std::string text = JournalText(j);
    if (j.knowsOld && (!ParseJournal(text, back) || back.dev != j.dev || back.ino != j.ino ||
                       back.target != j.target || !back.knowsOld ||
                       back.oldBytes != j.oldBytes || back.newBytes != j.newBytes))
        std::abort();
    if (FitOf(j, file) != ReferenceFit(j, file)) std::abort();
    return 0;
}
