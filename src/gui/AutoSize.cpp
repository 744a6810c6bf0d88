#include "AutoSize.h"

#include <QLabel>

namespace mizuka {

void WidenLabelsToText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        label->ensurePolished(); // the style sheet's font decides the width
        const int needed = label->sizeHint().width();
        if (needed > label->width()) label->resize(needed, label->height());
    }
}

} // namespace mizuka
