#include "gui/fill/FillShortcut.h"

#include <QStringList>

#include <X11/keysym.h>

#include "core/FillKeys.h"

namespace mizuka {

namespace {

struct NamedKey {
    Qt::Key key;
    quint32 keysym;
};
constexpr NamedKey NamedKeys[] = {
    {Qt::Key_Space, XK_space},       {Qt::Key_Insert, XK_Insert},     {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Home, XK_Home},         {Qt::Key_End, XK_End},           {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down}, {Qt::Key_Left, XK_Left},        {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},       {Qt::Key_Down, XK_Down},         {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
};

// Whether the combination is the keystroke of a row of FillKeys(): its key with exactly
// the row's modifier. Tab and Return are no shortcut keys, so they are matched here.
bool IsFillKeystroke(QKeyCombination c, const FillKeyRow& row) {
    const Qt::KeyboardModifiers want = row.modifier == XK_Control_L ? Qt::ControlModifier
                                       : row.modifier == XK_Shift_L ? Qt::ShiftModifier
                                                                    : Qt::NoModifier;
    if (c.keyboardModifiers() != want) return false;
    if (c.key() == Qt::Key_Tab) return row.keysym == XK_Tab;
    if (c.key() == Qt::Key_Return) return row.keysym == XK_Return;
    return ShortcutKeysym(c) == row.keysym;
}

// Select all, copy, cut, undo, redo.
constexpr Qt::Key EditingKeys[] = {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_Z, Qt::Key_Y};

} // namespace

quint32 ShortcutKeysym(QKeyCombination combination) {
    const int key = combination.key();
    // Letters, digits and signs: the keysym is the character's code, the small letter's
    // for a letter.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return quint32(key - Qt::Key_A + 'a');
    if (key > 0x20 && key < 0x7f) return quint32(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return quint32(XK_F1 + (key - Qt::Key_F1));
    for (const NamedKey& k : NamedKeys)
        if (k.key == key) return k.keysym;
    return 0;
}

QString ShortcutFault(const QKeySequence& sequence) {
    if (sequence.count() != 1) return QStringLiteral("キーの組み合わせを一つだけにしてください");
    const QKeyCombination c = sequence[0];
    QStringList sent;
    bool fill = false;
    for (const FillKeyRow& row : FillKeys()) {
        sent << QString::fromLatin1(row.name.data(), qsizetype(row.name.size()));
        fill = fill || IsFillKeystroke(c, row);
    }
    if (fill)
        return QStringLiteral("入力手順が送るキー（%1）は使えません。"
                              "どのプログラムでも効かなくなり、入力手順も止まります")
            .arg(sent.join(u'、'));
    if ((c.keyboardModifiers() &
         (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier)
        return QStringLiteral("Ctrl、Alt か Meta（ロゴキー）を含めてください");
    if (c.keyboardModifiers().testFlag(Qt::KeypadModifier) || ShortcutKeysym(c) == 0) return QStringLiteral("このキーはショートカットに使えません");
    return {};
}

QString ShortcutWarning(const QKeySequence& sequence) {
    if (sequence.count() != 1) return {};
    for (const Qt::Key key : EditingKeys)
        if (sequence[0] == QKeyCombination(Qt::ControlModifier, key))
            return QStringLiteral("編集のキー（Ctrl+A、C、X、Z、Y）です。Mizuka の動いている間、"
                                  "どのプログラムでも効かなくなります");
    return {};
}

QString ShortcutText(const QKeySequence& sequence) {
    return sequence.toString(QKeySequence::PortableText);
}

} // namespace mizuka
