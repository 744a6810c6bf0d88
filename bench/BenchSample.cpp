// Writes into a folder the files a user keeps beside the program: the profile
// "mizuka.INI" (35 keys, the password file left to its default beside the program) and
// "password.dat" with the given number of sites.
//
//   mizuka_bench_sample FOLDER [SITES]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "BenchData.h"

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
        WriteFile(dir + "/password.dat",
                  PasswordFileBytes(MakeSiteNames(static_cast<std::size_t>(sites))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mizuka_bench_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
