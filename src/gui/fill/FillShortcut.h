#pragma once
// The key combinations that start a fill sequence from anywhere on the desktop (X11): which
// may be used, and the X keysym of their key. A combination is stored as Qt's portable text
// ("Ctrl+Alt+J").

#include <QKeySequence>
#include <QString>

namespace mizuka {

// Why the sequence cannot be a shortcut (empty when it can): it must be one combination,
// hold Ctrl, Alt or Meta (the logo key), so that it never takes a key from typing, and end
// in a letter, digit, sign, function key or one of the movement and editing keys.
QString ShortcutFault(const QKeySequence& sequence);

// The X keysym of the combination's key, 0 when it has none.
quint32 ShortcutKeysym(QKeyCombination combination);

// The combination as it is stored and named in messages.
QString ShortcutText(const QKeySequence& sequence);

} // namespace mizuka
