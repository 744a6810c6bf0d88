/*
 * Turns plain letter presses on a window's buttons into clicks: the bindings fill a map from key
 * to button, and an event filter on the buttons looks each press up there.
 */
#include "gui/widgets/LetterKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace mizuka {

TLetterKeys::TLetterKeys(QWidget* window) : QObject(window), window_(window) {}

void TLetterKeys::Bind(int key, QAbstractButton* button) {
    buttons_[key] = button;
}

void TLetterKeys::WatchButtons() {
    for (QAbstractButton* b : window_->findChildren<QAbstractButton*>())
        b->installEventFilter(this);
}

bool TLetterKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is masked out, so "a" and "A" both click; returning true below keeps the key from
        // the focused button.
        const auto mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const auto it = buttons_.find(key->key());
        if (mods == Qt::NoModifier && it != buttons_.end() && it->second->isEnabled() &&
            it->second->isVisible()) {
            it->second->animateClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mizuka
