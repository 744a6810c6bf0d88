#pragma once
// Accelerator letters pressed without Alt while a button has the focus: the letter
// clicks its button, as Alt with the letter does. Edits keep typed letters as text,
// so only buttons are watched.

#include <map>

#include <QObject>

class QAbstractButton;
class QWidget;

namespace mizuka {

class TLetterKeys : public QObject {
public:
    explicit TLetterKeys(QWidget* window);

    // Binds a letter key (Qt::Key_A ... Qt::Key_Z) to a button.
    void Bind(int key, QAbstractButton* button);
    // Watches every button of the window; call once all bindings are made.
    void WatchButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::map<int, QAbstractButton*> buttons_;
};

} // namespace mizuka
