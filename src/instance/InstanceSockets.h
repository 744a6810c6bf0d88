#pragma once
// Where the running copy of a profile is met: the local sockets it listens on, which a later
// start and the browser's host connect to. Qt Core only: Mizuka and the host both use them.

#include <QString>
#include <QStringList>

#include "core/NativePath.h"

namespace mizuka {

// The socket for a profile file: in the user's runtime folder ($XDG_RUNTIME_DIR, or the
// private folder Qt makes when it is unset), named after the user id and a hash of the
// file's device and inode, or of its canonical path while it does not exist, so that
// links to one profile meet and other profiles do not. Empty when the user has no usable
// runtime folder.
QString InstanceSocketPath(const NativePath& profileFile);
// The sockets a start on the profile tries, in turn: the file's (while it exists), then
// the canonical path's. Empty without a runtime folder.
QStringList InstanceSocketPaths(const NativePath& profileFile);
// The file's own socket (its device and inode); empty while the file does not exist.
QString InstanceFileSocketPath(const NativePath& profileFile);

// The profile's path with every link resolved, also when the file or its folders do not
// exist yet (the part that exists is resolved, the rest appended).
QString CanonicalProfilePath(const QString& profileFile);

} // namespace mizuka
