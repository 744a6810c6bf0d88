#include "gui/fill/FillCommand.h"

#include <cstring>
#include <string>

#include "gui/Application.h"
#include "gui/desktop/CommandLineTexts.h"
#include "gui/fill/FillControl.h"

namespace mizuka {

std::optional<InstanceRequest> FillRequestOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        for (const char* request : {kFillRequest, kFillNextRequest}) {
            const std::string option = std::string("--") + request;
            if (a == option) {
                if (i + 1 < argc) return InstanceRequest{request, {QString::fromLocal8Bit(argv[i + 1])}};
                return InstanceRequest{request, {}};
            }
            if (std::strncmp(a, (option + "=").c_str(), option.size() + 1) == 0)
                return InstanceRequest{request, {QString::fromLocal8Bit(a + option.size() + 1)}};
        }
    }
    return std::nullopt;
}

void AddFillHandler(TSingleInstance& instance) {
    for (const char* request : {kFillRequest, kFillNextRequest}) {
        const QString name = QString::fromLatin1(request);
        instance.SetHandler(name, [name](const QStringList& arguments) {
            if (arguments.size() != 1 || arguments[0].isEmpty())
                return InstanceReply{2, QString::fromUtf8(InMessageLanguage(
                                                 "mizuka: --%1 needs the name of a fill sequence",
                                                 "mizuka: --%1 には入力手順の名前が要ります"))
                                            .arg(name)};
            if (Application == nullptr || Application->Fill() == nullptr)
                return InstanceReply{1, QString::fromUtf8(InMessageLanguage(
                                                 "mizuka: not ready to fill",
                                                 "mizuka: まだ入力できる状態ではありません"))};
            TFillControl* fill = Application->Fill();
            const QString fault = name == QLatin1String(kFillRequest) ? fill->FillFocused(arguments[0])
                                                                      : fill->FillNext(arguments[0]);
            if (!fault.isEmpty()) return InstanceReply{1, QStringLiteral("mizuka: ") + fault};
            InstanceReply started{0, {}, {}};
            // A fill begins with its first step after the answer; a start that stopped
            // waiting was told it failed, so nothing is filled behind it.
            if (name == QLatin1String(kFillRequest))
                started.undelivered = [] {
                    if (Application != nullptr && Application->Fill() != nullptr)
                        Application->Fill()->Filler()->Abort(
                            QStringLiteral("mizuka --fill が待ちきれずに終わったので、入力しません"));
                };
            return started;
        });
    }
}

} // namespace mizuka
