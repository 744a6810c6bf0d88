// Writes into a folder the files a user keeps beside the program: the profile
// "mizuka.INI" (35 keys, the password file left to its default beside the program) and
// "password.dat" with the given number of sites: the benchmark's mixed names in its long
// records, or a file of one kind (BenchData.h), as many sites as fit under the reader's
// bound, whose count is printed.
//
//   mizuka_bench_sample FOLDER [SITES [ascii|cp932|utf8|utf16]]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "BenchData.h"
#include "core/PassFile.h"

using namespace mizuka;
using namespace mizuka::bench;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mizuka_bench_sample FOLDER [SITES]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long sites = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100;
    try {
        const auto values = ProfileValuesWithoutPasswordFile('1');
        WriteFile(dir + "/mizuka.INI", ProfileFileBytes(values));
        FileKind kind;
        if (argc > 3) {
            if (!FileKindOf(argv[3], kind)) {
                std::fprintf(stderr, "mizuka_bench_sample: no kind of file \"%s\"\n", argv[3]);
                return 2;
            }
            std::size_t written = 0;
            WriteFile(dir + "/password.dat",
                      KindFileBytes(kind, static_cast<std::size_t>(sites), MaxPassFileBytes, written));
            std::printf("%zu\n", written);
        } else {
            WriteFile(dir + "/password.dat",
                      PasswordFileBytes(MakeSiteNames(static_cast<std::size_t>(sites))));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mizuka_bench_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
