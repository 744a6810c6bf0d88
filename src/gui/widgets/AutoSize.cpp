/*
 * Resizes the labels in a widget tree to the width of their size hint, either at once or from a
 * one-time event filter that waits for the root's polish event.
 */
#include "gui/widgets/AutoSize.h"

#include <QEvent>
#include <QLabel>

namespace mizuka {

namespace {

class WidenOnPolish : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched == parent()) {
            watched->removeEventFilter(this);
            WidenLabelsToText(static_cast<QWidget*>(watched));
            // Deferred to the event loop, because the filter is still running its own method here.
            deleteLater();
        }
        return false;
    }
};

} // namespace

void WidenLabelsToText(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const int needed = label->sizeHint().width();
        if (needed > label->width()) label->resize(needed, label->height());
    }
}

void WidenLabelsToTextBeforeShown(QWidget* root) {
    root->installEventFilter(new WidenOnPolish(root));
}

} // namespace mizuka
