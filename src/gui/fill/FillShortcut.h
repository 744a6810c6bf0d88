#pragma once
// The key combinations that start a fill sequence from anywhere on the desktop (X11): which
// may be used, and the X keysym of their key. A combination is stored as Qt's portable text
// ("Ctrl+Alt+J").

#include <QKeySequence>
#include <QString>

namespace mizuka {

// Why the sequence cannot be a shortcut (empty when it can): it must be one combination,
// must not be a keystroke the fill itself sends, must hold Ctrl, Alt or Meta (the logo
// key), so that it never takes a key from typing, and must end in a letter, digit, sign,
// function key or one of the movement and editing keys.
//
// The fill sends Ctrl+V, Shift+Insert, Tab and Return (FillKey), each with only those
// modifiers, once the user has let go of every key. A passive grab matches a key with
// exactly its modifiers, Caps Lock and Num Lock aside (the grab takes their variants too),
// so a combination is the fill's keystroke when its key and its Ctrl, Alt, Shift and Meta
// are those of one of the four; Ctrl+Shift+V, Ctrl+Return or the keypad's Enter is another
// keystroke. Taken, the fill's own paste would start a fill instead, and every program
// would lose the key.
QString ShortcutFault(const QKeySequence& sequence);

// A warning for a usable combination that programs use for everyday editing (Ctrl+A, C,
// X, Z, Y, with Ctrl alone): while Mizuka runs, no program would get it. Empty for others.
QString ShortcutWarning(const QKeySequence& sequence);

// The X keysym of the combination's key, 0 when it has none.
quint32 ShortcutKeysym(QKeyCombination combination);

// The combination as it is stored and named in messages.
QString ShortcutText(const QKeySequence& sequence);

} // namespace mizuka
