#include "core/SaveJournal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/FileBytes.h"
#include "core/FileNames.h"
#include "core/Sha256.h"

namespace mizuka {

namespace {

// The first form kept the device, inode, path and new bytes; the second adds the old
// bytes and the digests of both.
constexpr std::string_view MagicWithoutOld = "mizuka in-place save 1\n";
constexpr std::string_view Magic = "mizuka in-place save 2\n";
constexpr std::string_view NamePrefix = "save-";
constexpr std::string_view NameSuffix = ".journal";
constexpr std::size_t NameDigits = 16;

std::uint64_t Fnv1a(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool IsJournalName(std::string_view name) {
    if (name.size() != NamePrefix.size() + NameDigits + NameSuffix.size() ||
        name.substr(0, NamePrefix.size()) != NamePrefix ||
        name.substr(NamePrefix.size() + NameDigits) != NameSuffix)
        return false;
    for (char c : name.substr(NamePrefix.size(), NameDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Takes the next field of the header: digits up to a blank or the end.
bool TakeNumber(std::string_view& header, unsigned long long& value) {
    const std::size_t end = std::min(header.find(' '), header.size());
    const std::string_view field = header.substr(0, end);
    if (field.empty() || field.size() > 20) return false;
    const auto [rest, err] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (err != std::errc() || rest != field.data() + field.size()) return false;
    header.remove_prefix(std::min(end + 1, header.size()));
    return true;
}

bool TakeDigest(std::string_view& header, std::string_view& digest) {
    const std::size_t end = std::min(header.find(' '), header.size());
    digest = header.substr(0, end);
    header.remove_prefix(std::min(end + 1, header.size()));
    return digest.size() == 64;
}

// Takes `size` bytes from the front of `body`; false when it holds fewer. Never adds
// sizes: a crafted header could make a sum wrap round.
bool TakeBytes(std::string_view& body, unsigned long long size, std::string_view& part) {
    if (size > body.size()) return false;
    part = body.substr(0, static_cast<std::size_t>(size));
    body.remove_prefix(static_cast<std::size_t>(size));
    return true;
}

} // namespace

NativePath JournalPath(const NativePath& target) {
    const NativePath folder = UserStateFolder();
    if (folder.empty()) return {};
    static const char digits[] = "0123456789abcdef";
    std::string name(NamePrefix);
    const std::uint64_t h = Fnv1a(target.view());
    for (int shift = 60; shift >= 0; shift -= 4)
        name += digits[(h >> shift) & 15];
    return Join(folder, name + std::string(NameSuffix));
}

std::string JournalText(const SaveJournal& j) {
    std::string out(Magic);
    out += std::to_string(static_cast<unsigned long long>(j.dev)) + " " +
           std::to_string(static_cast<unsigned long long>(j.ino)) + " " +
           std::to_string(j.target.bytes.size()) + " " + std::to_string(j.oldBytes.size()) + " " +
           std::to_string(j.newBytes.size()) + " " + Sha256Hex(j.oldBytes) + " " +
           Sha256Hex(j.newBytes) + "\n";
    out += j.target.bytes;
    out += j.oldBytes;
    out += j.newBytes;
    return out;
}

bool ParseJournal(std::string_view text, SaveJournal& j) {
    const bool knowsOld = text.substr(0, Magic.size()) == Magic;
    if (!knowsOld && text.substr(0, MagicWithoutOld.size()) != MagicWithoutOld) return false;
    text.remove_prefix(Magic.size()); // both magic lines are as long
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos) return false;
    std::string_view header = text.substr(0, eol), body = text.substr(eol + 1);
    unsigned long long dev = 0, ino = 0, pathSize = 0, oldSize = 0, newSize = 0;
    std::string_view oldDigest, newDigest;
    if (!TakeNumber(header, dev) || !TakeNumber(header, ino) || !TakeNumber(header, pathSize) ||
        (knowsOld && !TakeNumber(header, oldSize)) || !TakeNumber(header, newSize) ||
        (knowsOld && (!TakeDigest(header, oldDigest) || !TakeDigest(header, newDigest))) ||
        !header.empty())
        return false;
    std::string_view path, oldBytes, newBytes;
    if (!TakeBytes(body, pathSize, path) || !TakeBytes(body, oldSize, oldBytes) ||
        !TakeBytes(body, newSize, newBytes) || !body.empty() || path.empty())
        return false;
    if (knowsOld && (Sha256Hex(oldBytes) != oldDigest || Sha256Hex(newBytes) != newDigest))
        return false;
    j.dev = static_cast<dev_t>(dev);
    j.ino = static_cast<ino_t>(ino);
    j.target = NativePath(std::string(path));
    j.knowsOld = knowsOld;
    j.oldBytes = std::string(oldBytes);
    j.newBytes = std::string(newBytes);
    return true;
}

std::vector<NativePath> JournalsOfFile(dev_t dev, ino_t ino, const NativePath& except) {
    std::vector<NativePath> found;
    const NativePath folder = UserStateFolder();
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsJournalName(entry->d_name)) continue;
        const NativePath path = Join(folder, entry->d_name);
        std::string text;
        SaveJournal j;
        if (path != except && ReadFileBytes(path, text) == ReadStatus::Ok &&
            ParseJournal(text, j) && j.dev == dev && j.ino == ino)
            found.push_back(path);
    }
    ::closedir(dir);
    return found;
}

JournalFit FitOf(const SaveJournal& j, std::string_view file) {
    const std::string_view n = j.newBytes, o = j.oldBytes;
    if (file == n) return JournalFit::New;
    // How far the file agrees with the new bytes from the start.
    std::size_t same = 0;
    while (same < file.size() && same < n.size() && file[same] == n[same])
        ++same;
    if (!j.knowsOld)
        return !file.empty() && same == file.size() ? JournalFit::Torn : JournalFit::Other;
    if (file == o) return JournalFit::Old;
    // Cut at t, the file is n[0, t) and then o from t on, as long as the longer of t and o.
    if (file.size() > o.size()) return same == file.size() ? JournalFit::Torn : JournalFit::Other;
    if (file.size() < o.size()) return JournalFit::Other;
    // From where on the file agrees with the old bytes up to the end; a cut fits between.
    std::size_t oldFrom = file.size();
    while (oldFrom > 0 && file[oldFrom - 1] == o[oldFrom - 1])
        --oldFrom;
    return oldFrom <= same ? JournalFit::Torn : JournalFit::Other;
}

NativePath KeepJournalAside(const NativePath& journal) {
    const std::size_t slash = journal.bytes.rfind(PathDelim);
    const std::string folder = journal.bytes.substr(0, slash + 1);
    const std::string name = journal.bytes.substr(slash + 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int n = 1; n < 100; ++n) {
        const std::string aside = folder + "kept-" + stamp +
                                  (n > 1 ? "-" + std::to_string(n) : std::string()) + "-" + name;
        // A hard link never takes a name that is there already; then the journal's name goes.
        if (::link(journal.c_str(), aside.c_str()) == 0) {
            ::unlink(journal.c_str());
            return NativePath(aside);
        }
        if (errno == EEXIST) continue;
        struct stat st {};
        if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT &&
            ::rename(journal.c_str(), aside.c_str()) == 0)
            return NativePath(aside);
        break;
    }
    return journal;
}

} // namespace mizuka
