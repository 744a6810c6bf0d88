// Core benchmarks. Each one times its operation and, in the same iterations, a floor
// (Floor.h) on the same file, and reports the ratio of the two medians, which holds on a
// noisy machine. A summary of the ratios against their targets is printed at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchData.h"
#include "core/CodePage.h"
#include "core/FileNames.h"
#include "core/FillSequence.h"
#include "core/IniFile.h"
#include "core/PassFile.h"
#include "core/Profile.h"
#include "core/ProfileLocation.h"
#include "core/SiteNames.h"
#include "Floor.h"

using namespace mizuka;
using namespace mizuka::bench;

namespace {

// Medians of the last run of each benchmark, in seconds.
struct Figures {
    double op = 0, floor = 0;
    std::size_t bytes = 0;
    double Ratio() const { return floor > 0 ? op / floor : 0; }
};
std::map<std::string, Figures>& Results() {
    static std::map<std::string, Figures> results;
    return results;
}

// A private folder for the benchmark files, removed at exit.
class WorkDir {
public:
    WorkDir() {
        const char* base = std::getenv("MIZUKA_BENCH_DIR");
        std::string templ =
            (base && *base ? std::string(base) : std::filesystem::temp_directory_path().string()) +
            "/mizuka-bench-XXXXXX";
        if (!::mkdtemp(templ.data())) throw std::runtime_error(templ + ": cannot create folder");
        path_ = templ;
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
WorkDir& Work() {
    static WorkDir dir;
    return dir;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Runs `op` and `floor` once each per iteration (in alternating order, so neither always
// finds the caches warmed by the other); the benchmark's time is the operation's.
template <class Op, class FloorFn>
void Paired(benchmark::State& state, const std::string& name, std::size_t bytes, Op op,
            FloorFn floor) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> opTimes, floorTimes;
    bool floorFirst = false;
    for (auto _ : state) {
        double fl = 0;
        if (floorFirst) {
            const auto t0 = Clock::now();
            floor();
            fl = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        const auto t1 = Clock::now();
        op();
        const double o = std::chrono::duration<double>(Clock::now() - t1).count();
        if (!floorFirst) {
            const auto t2 = Clock::now();
            floor();
            fl = std::chrono::duration<double>(Clock::now() - t2).count();
        }
        floorFirst = !floorFirst;
        state.SetIterationTime(o);
        opTimes.push_back(o);
        floorTimes.push_back(fl);
    }
    const Figures f{Median(opTimes), Median(floorTimes), bytes};
    state.counters["op_us"] = f.op * 1e6;
    state.counters["floor_us"] = f.floor * 1e6;
    state.counters["ratio"] = f.Ratio();
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    Results()[name] = f;
}

// ---- profile file ----

const std::string& ProfilePath() {
    static const std::string path = [] {
        const std::string p = Work().File("mizuka.INI");
        WriteFile(p, ProfileFileBytes(ProfileValues('1')));
        return p;
    }();
    return path;
}

std::string LastProfileLine() {
    const ProfileRow& last = ProfileTable()[ProfileRowCount - 1];
    return std::string(last.key) + "=" + ProfileValues('1')[ProfileRowCount - 1];
}

void BM_ReadString(benchmark::State& state, const std::string& name) {
    const std::string& path = ProfilePath();
    const ProfileRow& last = ProfileTable()[ProfileRowCount - 1];
    const std::string needle = LastProfileLine();
    Paired(
        state, name, ReadAll(path).size(),
        [&] {
            TIniFile ini{NativePath(path)};
            auto v = ini.ReadString(last.section, last.key, "");
            benchmark::DoNotOptimize(v);
        },
        [&] { benchmark::DoNotOptimize(FloorScan(path, needle)); });
}

void BM_LoadProfile(benchmark::State& state, const std::string& name) {
    const std::string& path = ProfilePath();
    const ProfileLocation where{false, NativePath(path),
                                ExtractFilePath(NativePath(Work().File("mizuka")))};
    const std::string needle = LastProfileLine();
    Paired(
        state, name, ReadAll(path).size(),
        [&] {
            auto p = LoadProfile(where);
            benchmark::DoNotOptimize(p);
        },
        [&] { benchmark::DoNotOptimize(FloorScan(path, needle)); });
}

void BM_SaveProfile(benchmark::State& state, const std::string& name) {
    const std::string path = Work().File("save.INI");
    const std::string floorPath = Work().File("save-floor.INI");
    const std::array<std::string, ProfileRowCount> variants[2] = {ProfileValues('1'),
                                                                  ProfileValues('2')};
    // Start from a file the user has saved before, and alternate two sets of values so
    // every save changes all 35 keys.
    WriteFile(path, ProfileFileBytes(variants[0]));
    SaveProfile(NativePath(path), variants[1]);
    const std::string bytes = ReadAll(path);
    int next = 0;
    Paired(
        state, name, bytes.size(), [&] { SaveProfile(NativePath(path), variants[next ^= 1]); },
        [&] { FloorWrite(floorPath, bytes); });
}

// ---- password file ----

struct PasswordFile {
    std::string path, last, text;
};

const PasswordFile& Passwords(std::size_t sections) {
    static std::map<std::size_t, PasswordFile> files;
    auto it = files.find(sections);
    if (it != files.end()) return it->second;
    const std::vector<std::string> names = MakeSiteNames(sections);
    PasswordFile f;
    f.path = Work().File("password-" + std::to_string(sections) + ".dat");
    f.last = names.back();
    f.text = "https://" + f.last + "/members/login?from=top";
    WriteFile(f.path, PasswordFileBytes(names));
    return files.emplace(sections, std::move(f)).first->second;
}

void BM_ReadSections(benchmark::State& state, const std::string& name, std::size_t sections) {
    const PasswordFile& f = Passwords(sections);
    const std::string needle = "[" + f.last + "]";
    {
        TSiteNames list;
        passFile(f.path, NativePath("/")).readSites(list);
        if (list.size() != sections || list[list.size() - 1] != f.last) {
            state.SkipWithError("readSites lists the wrong names");
            return;
        }
    }
    Paired(
        state, name, ReadAll(f.path).size(),
        [&] {
            // As the site list is filled at start-up.
            TSiteNames list;
            passFile(f.path, NativePath("/")).readSites(list);
            benchmark::DoNotOptimize(list.size());
        },
        [&] { benchmark::DoNotOptimize(FloorScan(f.path, needle)); });
}

// A whole Get!: the site found, then its ID, password and other value read.
void BM_Lookup(benchmark::State& state, const std::string& name, std::size_t sections) {
    const PasswordFile& f = Passwords(sections);
    if (passFile(f.path, NativePath("/")).findSite(f.text) != f.last) {
        state.SkipWithError("findSite does not find the last site");
        return;
    }
    Paired(
        state, name, ReadAll(f.path).size(),
        [&] {
            // As a lookup does it: a passFile made and destroyed for the one operation.
            passFile pf(f.path, NativePath("/"));
            const std::string site = pf.findSite(f.text);
            auto id = pf.readId(site);
            auto pd = pf.readPd(site);
            auto other = pf.readOther(site);
            benchmark::DoNotOptimize(id);
            benchmark::DoNotOptimize(pd);
            benchmark::DoNotOptimize(other);
        },
        [&] { benchmark::DoNotOptimize(FloorScan(f.path, f.last)); });
}

// Lookups of texts of the combo box's whole length (32 767 characters) in the largest
// file: the last site's name at the end of a mixed or a double-byte text, so that every
// name is tried; and a text of one repeated character, the hardest to index, that holds
// no name at all.
constexpr std::size_t kLongSites = 100000;
constexpr std::size_t kLongChars = 32767;

struct LongText {
    const char* name;
    std::string text, found;
};

const std::vector<LongText>& LongTexts() {
    static const std::vector<LongText> texts = [] {
        const std::string& last = Passwords(kLongSites).last;
        std::vector<LongText> t;
        // "Characters" of the name counted as bytes keeps the text within the length.
        t.push_back({"mixed", MakeLongText(kLongChars - last.size(), false) + last, last});
        t.push_back({"double-byte", MakeLongText(kLongChars - last.size(), true) + last, last});
        std::string kana;
        for (std::size_t i = 0; i < kLongChars; ++i)
            kana += "\x83\x41"; // ア
        t.push_back({"repeated", kana, ""});
        return t;
    }();
    return texts;
}

void BM_FindSiteLong(benchmark::State& state, const std::string& name, std::size_t which) {
    const PasswordFile& f = Passwords(kLongSites);
    const LongText& t = LongTexts()[which];
    if (passFile(f.path, NativePath("/")).findSite(t.text) != t.found) {
        state.SkipWithError("findSite gives the wrong site for the long text");
        return;
    }
    Paired(
        state, name, ReadAll(f.path).size(),
        [&] {
            passFile pf(f.path, NativePath("/"));
            auto site = pf.findSite(t.text);
            benchmark::DoNotOptimize(site);
        },
        [&] { benchmark::DoNotOptimize(FloorScan(f.path, f.last)); });
}

std::string LongName(std::size_t which) {
    return "passfile/findSite/" + std::to_string(kLongSites) + "/" + LongTexts()[which].name;
}

// ---- fill sequences ----

// A profile holding `count` sequences of five steps, every one with a shortcut, the
// shortcuts' section after the sequences' as a save writes it.
constexpr std::size_t kFillSequences = 100000;

const std::string& FillProfilePath() {
    static const std::string path = [] {
        const std::string name = Cp932Literal("手順");
        const std::string steps = Cp932Literal("電話,{TAB},携帯,{TAB},{WAIT=50}");
        std::string sequences = "[" + FillSection() + "]\r\n";
        std::string shortcuts = "[" + FillShortcutSection() + "]\r\n";
        for (std::size_t i = 0; i < kFillSequences; ++i) {
            const std::string key = name + std::to_string(i);
            sequences += key + "=" + steps + "\r\n";
            shortcuts += key + "=Ctrl+Alt+F" + std::to_string(1 + i % 12) + "\r\n";
        }
        const std::string p = Work().File("fill.INI");
        WriteFile(p, sequences + shortcuts);
        return p;
    }();
    return path;
}

void BM_ReadFill(benchmark::State& state, const std::string& name) {
    const std::string& path = FillProfilePath();
    {
        const FillSequences read = LoadFillSequences(NativePath(path), {});
        if (read.sequences.size() != kFillSequences || !read.errors.empty() ||
            read.sequences.back().shortcut.empty()) {
            state.SkipWithError("LoadFillSequences reads the wrong sequences");
            return;
        }
    }
    const std::string last = Cp932Literal("手順") + std::to_string(kFillSequences - 1);
    Paired(
        state, name, ReadAll(path).size(),
        [&] {
            // As the 入力... menu reads them.
            const FillSequences read = LoadFillSequences(NativePath(path), {});
            benchmark::DoNotOptimize(read.sequences.size());
        },
        [&] { benchmark::DoNotOptimize(FloorScan(path, last)); });
}

const std::string kFillName = "fill/LoadFillSequences/" + std::to_string(kFillSequences);

const std::size_t kSizes[] = {100, 10000, 100000};

void Register() {
    auto add = [](const std::string& name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), fn, name, args...)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    };
    add("profile/ReadString", BM_ReadString);
    add("profile/LoadProfile", BM_LoadProfile);
    add("profile/SaveProfile", BM_SaveProfile);
    for (std::size_t n : kSizes)
        add("passfile/ReadSections/" + std::to_string(n), BM_ReadSections, n);
    for (std::size_t n : kSizes)
        add("passfile/lookup/" + std::to_string(n), BM_Lookup, n);
    for (std::size_t i = 0; i < LongTexts().size(); ++i)
        add(LongName(i), BM_FindSiteLong, i);
    add(kFillName, BM_ReadFill);
}

// ---- summary ----

void Row(const std::string& name, double limit) {
    auto it = Results().find(name);
    if (it == Results().end()) return;
    const Figures& f = it->second;
    char target[32] = "";
    if (limit > 0)
        std::snprintf(target, sizeof target, "<= %.2f  %s", limit,
                      f.Ratio() <= limit ? "met" : "MISSED");
    std::printf("%-40s %12.1f %12.1f %8.2f  %s\n", name.c_str(), f.op * 1e6, f.floor * 1e6,
                f.Ratio(), target);
}

// An operation whose own time has a bound, beside its ratio to the floor.
void Within(const std::string& name, double limitMs) {
    auto it = Results().find(name);
    if (it == Results().end()) return;
    const Figures& f = it->second;
    std::printf("%-40s %9.1f ms %9.1f ms %8.2f  < %.0f ms  %s\n", name.c_str(), f.op * 1e3,
                f.floor * 1e3, f.Ratio(), limitMs, f.op * 1e3 < limitMs ? "met" : "MISSED");
}

// Growth of the cost per byte from `small` to `large` sections; 1 is linear.
void Linearity(const std::string& op, std::size_t small, std::size_t large, double limit) {
    auto a = Results().find("passfile/" + op + "/" + std::to_string(small));
    auto b = Results().find("passfile/" + op + "/" + std::to_string(large));
    if (a == Results().end() || b == Results().end()) return;
    const double growth = (b->second.op / b->second.bytes) / (a->second.op / a->second.bytes);
    std::printf("%-40s %12s %12s %8.2f  <= %.2f  %s\n",
                (op + " " + std::to_string(small) + "->" + std::to_string(large)).c_str(),
                "per byte", "growth", growth, limit, growth <= limit ? "met" : "MISSED");
}

void PrintSummary() {
    std::printf("\nCore benchmarks: medians in microseconds, ratio = operation / floor\n");
    std::printf("%-40s %12s %12s %8s  %s\n", "benchmark", "operation", "floor", "ratio", "target");
    Row("profile/ReadString", 0);
    Row("profile/LoadProfile", 0);
    Row("profile/SaveProfile", 2.0);
    for (std::size_t n : kSizes)
        Row("passfile/ReadSections/" + std::to_string(n), 0);
    for (std::size_t n : kSizes)
        Row("passfile/lookup/" + std::to_string(n), n == 100000 ? 3.0 : 0);
    for (std::size_t i = 0; i < LongTexts().size(); ++i)
        Within(LongName(i), 100);
    Within(kFillName, 100);
    Linearity("lookup", 100, 100000, 1.5);
    Linearity("lookup", 10000, 100000, 1.5);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    try {
        Register();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        PrintSummary();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mizuka_core_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
