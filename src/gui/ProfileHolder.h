#pragma once
// The profile values read at start-up, as the window that read them holds them: the
// settings window copies them into its edits when it is made. The main bar is the holder;
// the settings window finds it through the application, without knowing its class.

#include "core/Profile.h"

class QWidget;

namespace mizuka {

class TProfileHolder {
public:
    virtual ~TProfileHolder() = default;
    // The values, and what they were read from (the file's encoding, each row's value).
    virtual Profile ProfileValues() const = 0;
    virtual const ProfileFile& ProfileRead() const = 0;
    // The holder's own window (the main bar), shown again when the settings window closes.
    virtual QWidget* HolderWindow() = 0;
};

} // namespace mizuka
