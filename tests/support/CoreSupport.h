#pragma once
// Helpers of the tests of the core: code-page-932 literals, byte-array conversions,
// temporary-folder paths, the expected error texts, and failing-write hooks.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/Exception.h"
#include "core/UnicodeText.h"
#include "TestFiles.h"

namespace testsupport {

// UTF-8 source text as code-page-932 bytes; fails the running test when the code page
// cannot hold it.
std::string Cp932(const char* utf8);
std::string Cp932(QStringView text);
QByteArray Cp932Bytes(const QString& text);
// Code-page-932 bytes as Unicode.
QString Unicode(const std::string& cp932);
// `s` as a file in `e`, with the mark that encoding takes (Qt's encoders, not the core's).
std::string FileIn(const QString& s, mizuka::TextEncoding e);

inline std::string Bytes(const QByteArray& a) {
    return std::string(a.constData(), a.size());
}
inline QByteArray Qb(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// A temporary folder's path with a closing "/", and a file in it.
inline std::string DirPath(const QTemporaryDir& dir) {
    return dir.path().toStdString() + "/";
}
inline std::string Path(const QTemporaryDir& dir, const char* name) {
    return DirPath(dir) + name;
}

// What follows the file name in the error of a failed save: " に書き込めません", written
// out byte by byte so that it does not lean on the converter under test.
inline const std::string CannotWrite =
    "\x20\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1";

// The message of the Exception that `f` throws; fails the running test when `f` throws
// nothing.
template <class F> std::string ThrownMessage(F f) {
    try {
        f();
    } catch (const mizuka::Exception& e) {
        return e.Message();
    }
    QTest::qFail("no Exception was thrown", __FILE__, __LINE__);
    return "<nothing thrown>";
}

// A state folder of the test's own ($XDG_STATE_HOME while it lives), where saves in
// place keep their journals.
class StateFolder {
public:
    StateFolder() { qputenv("XDG_STATE_HOME", home_.path().toUtf8()); }
    ~StateFolder() { qunsetenv("XDG_STATE_HOME"); }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;
    // The journals kept there now.
    std::vector<std::string> Journals() const { return List(home_.path().toStdString() + "/mizuka"); }

private:
    QTemporaryDir home_;
};

// A write for AtomicFileHooks().write: passes `left` more bytes on, then fails with
// `err`, or returns 0 (as a full device may) when `err` is 0.
std::function<ssize_t(int, const void*, size_t)> FailWritesAfter(std::size_t& left, int err);

} // namespace testsupport
