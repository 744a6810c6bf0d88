// Peak memory of a profile save against the profile's size, for large profiles of blank
// lines (CR LF, LF only, CR only, and as UTF-16 and UTF-8 with marks). Heap bytes are
// counted by replacing the global allocator; the peak resident set is read from the
// kernel after resetting it. Target: a save's peak at most 3 times the file's size.
//
//   mizuka_save_memory [MB]      (default 50)

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>

#include "BenchData.h"
#include "core/Profile.h"

namespace {

// Writes large test profiles and checks that saving each one raises heap and resident memory by at
// most three times the file's size. Global new and delete pass through Counted and Uncounted,
// which keep the live total in g_now and its high-water mark in g_peak. Measure sets that mark
// back to the live total just before SaveProfile, so the difference afterwards is the save's own
// growth; main builds the inputs and runs them one after another in a single scratch file.
std::atomic<std::size_t> g_now{0}, g_peak{0};

void* Counted(std::size_t n) {
    // malloc(0) may return null, which would look like exhaustion here, so an empty request takes
    // one byte.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    // Counts the block's usable size rather than n, because the unsized delete has only the
    // pointer and must subtract the same amount.
    const std::size_t now = g_now += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Uncounted(void* p) noexcept {
    if (!p) return;
    // The size has to be read while the block is still allocated.
    g_now -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) {
    return Counted(n);
}
void* operator new[](std::size_t n) {
    return Counted(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    Uncounted(p);
}
void operator delete[](void* p) noexcept {
    Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Uncounted(p);
}

namespace {

using namespace mizuka;

long ResidentPeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long ResidentNowKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void ResetResidentPeak() {
    // Writing 5 makes the kernel lower VmHWM to the current resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    out.reserve(2 + ascii.size() * 2);
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
};

// One missed case keeps this false for the rest of the run; it changes the closing line, not the
// exit status.
bool g_allMet = true;

void Measure(const std::string& dir, const char* name, std::string bytes) {
    const std::string path = dir + "/save.INI";
    bench::WriteFile(path, bytes);
    const double size = static_cast<double>(bytes.size());
    // Swapping with a temporary releases the buffer, where clear() would keep its capacity, so the
    // input is gone before the baselines are taken.
    std::string().swap(bytes);
    // Built before the baselines, so the values' own memory is not charged to the save.
    const auto values = bench::ProfileValues('9');
    ResetResidentPeak();
    const long rssBefore = ResidentNowKiB();
    const std::size_t heapBefore = g_now.load();
    g_peak = heapBefore;
    SaveProfile(NativePath(path), values);
    const double heap = static_cast<double>(g_peak.load() - heapBefore);
    // The kernel reports KiB; bytes are needed to compare with size. A 50 MB file allows a rise of
    // 150 MB.
    const double rss = static_cast<double>(ResidentPeakKiB() - rssBefore) * 1024;
    const bool met = heap <= 3 * size && rss <= 3 * size;
    g_allMet = g_allMet && met;
    std::printf("%-40s %8.1f %10.1f %6.2f %10.1f %6.2f  <= 3.00  %s\n", name, size / 1e6,
                heap / 1e6, heap / size, rss / 1e6, rss / size, met ? "met" : "MISSED");
    std::fflush(stdout);
    ::unlink(path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::size_t size = mb * 1000 * 1000;
    const char* base = std::getenv("MIZUKA_BENCH_DIR");
    std::string dirTemplate = std::string(base && *base ? base : "/tmp") + "/mizuka-savemem-XXXXXX";
    if (!::mkdtemp(dirTemplate.data())) {
        std::perror(dirTemplate.c_str());
        return 1;
    }
    const std::string dir = dirTemplate;
    const std::string profile = bench::ProfileFileBytes(bench::ProfileValues('1'));
    auto blank = [&](const char* eol) {
        const std::string e = eol;
        std::string s;
        // The spare room lets the caller append the profile without a reallocation.
        s.reserve(size + profile.size());
        // Adds whole line ends only: 50,000,000 bytes hold 25,000,000 CR LF pairs.
        while (s.size() + e.size() <= size)
            s += e;
        return s;
    };
    std::printf(
        "Profile save, peak memory above the start of the save (MB), ratio = peak / file size\n");
    std::printf("%-40s %8s %10s %6s %10s %6s  %s\n", "file", "size", "heap", "ratio", "resident",
                "ratio", "target");
    Measure(dir, "CR LF blank lines, then the profile", blank("\r\n") + profile);
    Measure(dir, "CR LF blank lines only", blank("\r\n"));
    std::string lf = profile;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    Measure(dir, "LF blank lines, then the profile", blank("\n") + lf);
    std::string cr = profile;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    // Each CR LF has just become CR CR, so runs of CR are cut to one.
    cr.erase(
        std::unique(cr.begin(), cr.end(), [](char a, char b) { return a == '\r' && b == '\r'; }),
        cr.end());
    Measure(dir, "CR blank lines, then the profile", blank("\r") + cr);
    // Each character doubles in UTF-16, so half the text gives the full size plus the two-byte
    // mark.
    Measure(dir, "UTF-16 LE blank lines", Utf16Le(blank("\r\n").substr(0, size / 2)));
    Measure(dir, "UTF-8 with mark, blank lines", "\xEF\xBB\xBF" + blank("\r\n"));
    ::rmdir(dir.c_str());
    std::printf("save memory: %s\n", g_allMet ? "all met" : "MISSED");
    return 0;
}
