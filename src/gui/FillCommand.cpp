/*
 * Turns a command line into a fill request, and answers such a request in the copy that receives
 * it. The first fill option found ends the scan; other arguments are passed over. The handler
 * checks the name, then that the bar and its fill control exist, and only then starts the fill.
 */
#include "FillCommand.h"

#include <cstring>

#include "FillControl.h"
#include "FrmMizuka.h"

namespace mizuka {

std::optional<InstanceRequest> FillRequestOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--fill") == 0) {
            if (i + 1 < argc) return InstanceRequest{kFillRequest, {QString::fromLocal8Bit(argv[i + 1])}};
            return InstanceRequest{kFillRequest, {}};
        }
        // "--fill=abc" gives "abc"; "--fill=" gives one empty argument, refused with status 2.
        if (std::strncmp(a, "--fill=", 7) == 0)
            return InstanceRequest{kFillRequest, {QString::fromLocal8Bit(a + 7)}};
    }
    return std::nullopt;
}

void AddFillHandler(TSingleInstance& instance) {
    instance.SetHandler(QString::fromLatin1(kFillRequest), [](const QStringList& arguments) {
        if (arguments.size() != 1 || arguments[0].isEmpty())
            return InstanceReply{2, QStringLiteral("mizuka: --fill needs the name of a fill sequence")};
        if (Form1 == nullptr || Form1->Fill() == nullptr)
            return InstanceReply{1, QStringLiteral("mizuka: not ready to fill")};
        const QString fault = Form1->Fill()->FillFocused(arguments[0]);
        if (!fault.isEmpty()) return InstanceReply{1, QStringLiteral("mizuka: ") + fault};
        return InstanceReply{0, {}};
    });
}

} // namespace mizuka
