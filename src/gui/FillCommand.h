#pragma once
// "mizuka --fill NAME": the request that has the running copy fill the focused window
// with a sequence, the way a desktop's own shortcut setting can bind it to a key.

#include <optional>

#include "SingleInstance.h"

namespace mizuka {

// The request name of a fill.
inline constexpr char kFillRequest[] = "fill";

// The request the arguments ask for: a fill (`--fill NAME` or `--fill=NAME`), or nothing
// (a plain start). `--fill` without a name gives the request with no argument, which the
// handler refuses with a message.
std::optional<InstanceRequest> FillRequestOf(int argc, char** argv);

// Registers the fill's handler: it starts the fill on the window that has the focus now
// and answers at once (status 1 with the reason when it cannot start).
void AddFillHandler(TSingleInstance& instance);

} // namespace mizuka
