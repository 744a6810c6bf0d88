#include "gui/desktop/ResourceLimits.h"

#include <cstdio>
#include <cstdlib>

#include <malloc.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QString>
#include <QThreadPool>

#include "gui/desktop/CommandLineTexts.h"

namespace mizuka {

namespace {

QtMessageHandler g_previous = nullptr;

// Qt's warning when QThread::start fails. The thread's starter then waits for it: the
// session bus for its connection, painting for its share of a fill, for ever.
constexpr char kThreadFailure[] = "QThread::start: Thread creation error";

void EndOnThreadFailure(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QLatin1String(kThreadFailure))) {
        g_previous(type, context, text);
        return;
    }
    // What follows Qt's words is the reason, as " (Resource temporarily unavailable)".
    const QByteArray reason = text.mid(qsizetype(sizeof kThreadFailure - 1)).toLocal8Bit();
    std::fprintf(stderr,
                 InMessageLanguage("mizuka: cannot start a thread%s; with a memory limit "
                                   "(ulimit -v) or a limit of processes (ulimit -u) this low, "
                                   "mizuka cannot run\n",
                                   "mizuka: スレッドを始められません%s。メモリの上限（ulimit -v）"
                                   "かプロセス数の上限（ulimit -u）が低すぎて、mizuka は動けません\n"),
                 reason.constData());
    std::fflush(stderr);
    // The toolkit waits on the thread that is not there, also in its destructors.
    std::_Exit(1);
}

} // namespace

namespace {

// Raises the soft limit of `resource` to `floor` where it is below and the hard limit
// leaves room (a soft limit may be raised up to the hard one without asking anyone);
// false when it cannot be, with the hard limit in `hard`.
bool RaiseToFloor(int resource, rlim_t floor, rlim_t& hard) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= floor)
        return true;
    hard = limit.rlim_max;
    const bool room = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= floor;
    limit.rlim_cur = floor;
    return room && ::setrlimit(resource, &limit) == 0;
}

} // namespace

std::optional<int> MeetResourceLimits() {
    rlim_t hard = 0;
    if (!RaiseToFloor(RLIMIT_NOFILE, rlim_t(MinDescriptors), hard)) {
        std::fprintf(stderr,
                     InMessageLanguage("mizuka: too few file descriptors: the limit is %llu "
                                       "(ulimit -n), mizuka needs at least %ld\n",
                                       "mizuka: ファイル記述子が足りません。上限は %llu"
                                       "（ulimit -n）で、mizuka には %ld 以上が要ります\n"),
                     static_cast<unsigned long long>(hard), MinDescriptors);
        return 1;
    }
    if (!RaiseToFloor(RLIMIT_AS, rlim_t(MinAddressSpaceMb) << 20, hard)) {
        std::fprintf(stderr,
                     InMessageLanguage("mizuka: too little memory: the limit is %llu MB "
                                       "(ulimit -v), mizuka needs at least %ld MB\n",
                                       "mizuka: メモリが足りません。上限は %llu MB"
                                       "（ulimit -v）で、mizuka には %ld MB 以上が要ります\n"),
                     static_cast<unsigned long long>(hard >> 20), MinAddressSpaceMb);
        return 1;
    }
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
    g_previous = qInstallMessageHandler(EndOnThreadFailure);
    return std::nullopt;
}

void KeepToolkitThreads() {
    // Two threads are plenty for the fills of a few small windows; they never expire, so
    // none is started again later, and a small stack keeps them cheap in address space.
    // They start with the first paint that hands them work (the bar's first frame), not
    // before it: a thread that cannot start ends the program there (EndOnThreadFailure).
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(2);
    pool->setExpiryTimeout(-1);
    pool->setStackSize(1u << 20);
}

} // namespace mizuka
