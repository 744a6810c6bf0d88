#pragma once
// A private scratch folder for targets that go through real files; in memory
// (/dev/shm) when available so an iteration stays cheap.

#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "TestFiles.h"

namespace fuzzfiles {

using testsupport::List;

inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string templ = base + "/mizuka-fuzz.XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        return templ;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            for (const std::string& n : List(dir))
                unlink((dir + "/" + n).c_str());
            rmdir(dir.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

// A file the target needs: a run that cannot make it stops, as it would test nothing.
inline void Put(const std::string& path, std::string_view bytes) {
    if (!testsupport::WriteFile(path, bytes)) std::abort();
}

inline std::string Get(const std::string& path) {
    return testsupport::ReadFile(path);
}

} // namespace fuzzfiles
