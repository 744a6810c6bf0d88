#pragma once
// The hostile files of the bad-file tests, made on demand.

#include <QtTest>

#include <algorithm>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestFiles.h"

namespace testsupport {

// A password file of 50 MB: about 190 000 sites with long addresses, made once.
inline const std::string& FiftyMegabytes() {
    static const std::string bytes = [] {
        std::string b = "[first]\r\nid=one\r\n";
        b.reserve(51u << 20);
        const std::string tail =
            "\r\npd=secret\r\nother=https://example.com/" + std::string(200, 'p') + "\r\n";
        for (int i = 0; b.size() < (50u << 20); ++i) {
            const std::string n = std::to_string(i);
            b += "[site" + std::string(7 - std::min<std::size_t>(7, n.size()), '0') + n +
                 "]\r\nid=" + n;
            b += tail;
        }
        return b + "[last]\r\nid=end\r\n";
    }();
    return bytes;
}

// Makes the bad file `kind` at `path`.
inline void MakeBadFile(const QString& kind, const std::string& path) {
    if (kind == "garbage") {
        std::mt19937 rng(7);
        std::string bytes(1 << 16, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        WriteFile(path, bytes);
    } else if (kind == "nul") {
        static const char bytes[] = "[a\0b]\r\nid=1\0 2\r\n\0\0\r\n[c]\r\nid=\0\r\n";
        WriteFile(path, std::string(bytes, sizeof bytes - 1));
    } else if (kind == "50 MB") {
        WriteFile(path, FiftyMegabytes());
    } else if (kind == "1 MB lines") {
        const std::string mb(1 << 20, 'x');
        WriteFile(path, "[a]\r\nid=" + mb + "\r\n" + std::string(1 << 20, 'y') +
                                    "\r\n[b]\r\nid=b\r\n[" + std::string(1 << 20, 'z') +
                                    "]\r\nid=z\r\n");
    } else if (kind == "lead byte at end of file") {
        WriteFile(path, "[s]\r\nid=abc\x81");
    } else if (kind == "lead byte at end of lines") {
        // "[s" 81 "]": the "]" is the second byte of a pair, so this is no section line.
        WriteFile(path, "[s\x81]\r\nid=1\r\n[t]\r\nid=x\x81\r\npd=\x81\nother=o\x9F\r");
    } else if (kind == "folder") {
        QVERIFY(::mkdir(path.c_str(), 0755) == 0);
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    } else if (kind == "socket") {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        QVERIFY(path.size() < sizeof addr.sun_path);
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        QVERIFY(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        ::close(s);
    } else if (kind == "device") {
        QVERIFY(::symlink("/dev/zero", path.c_str()) == 0);
    } else if (kind == "symlink loop") {
        QVERIFY(::symlink(path.c_str(), path.c_str()) == 0);
    } else if (kind == "unreadable") {
        WriteFile(path, "[s]\r\nid=1\r\n");
        ::chmod(path.c_str(), 0);
    } else {
        QFAIL(qPrintable(QStringLiteral("no bad file of kind \"%1\"").arg(kind)));
    }
}

// For SIGALRM while a bad file is in use: a read that blocks ends the test with a
// message instead of a hang.
inline void OnBlockedRead(int) {
    static const char msg[] = "a read blocked on a bad file\n";
    (void)!::write(2, msg, sizeof msg - 1);
    ::_exit(1);
}

} // namespace testsupport
