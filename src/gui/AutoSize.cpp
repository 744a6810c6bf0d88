/*
 * Grows labels at any depth to their size hint's width and never shrinks one.
 */
#include "AutoSize.h"

#include <QLabel>

namespace mizuka {

void WidenLabelsToText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const int needed = label->sizeHint().width();
        if (needed > label->width()) label->resize(needed, label->height());
    }
}

} // namespace mizuka
