#pragma once
// "mizuka --fill NAME": the request that has the running copy fill the focused window
// with a sequence, the way a desktop's own shortcut setting can bind it to a key.

#include <optional>

#include "gui/desktop/SingleInstance.h"

namespace mizuka {

// The request name of a fill, and of the next item of a fill made step by step.
inline constexpr char kFillRequest[] = "fill";
inline constexpr char kFillNextRequest[] = "fill-next";

// The request the arguments ask for: a fill (`--fill NAME` or `--fill=NAME`), the next item
// step by step (`--fill-next NAME`, `--fill-next=NAME`), or nothing
// (a plain start). `--fill` without a name gives the request with no argument, which the
// handler refuses with a message.
std::optional<InstanceRequest> FillRequestOf(int argc, char** argv);

// Registers the fill's handlers: a fill starts on the window that has the focus now, the
// next item goes onto the clipboard; each answers at once (status 1 with the reason when
// it cannot).
void AddFillHandler(TSingleInstance& instance);

} // namespace mizuka
