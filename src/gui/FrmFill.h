#pragma once
// The window that edits the fill sequences, opened from the settings window: the list of
// sequences, a name and the steps one per line, pickers that add a step, and a save that
// writes only the section of the sequences.

#include <string>
#include <vector>

#include <QWidget>

#include "ui_FrmFill.h"

namespace mizuka {

class TFillControl;

class TFormFill : public QWidget, public Ui::TFormFill {
    Q_OBJECT

public:
    TFormFill(TFillControl* control, QWidget* parent);

    // Shows the sequences as they are now in use.
    void Load();

public slots:
    void NewClick();
    void DeleteClick();
    void AddClick();
    void SaveClick();
    void CloseClick();

private:
protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString name, steps; // steps one per line
        QString shortcut;    // portable text, empty for none
    };
    void Keep();     // the edits into the current entry
    void Show(int row);
    void ItemChosen();
    // The 変換 picker: the chosen item's own copy-menu entries, after （そのまま）.
    void OfferForms();
    // A recorded combination: a refused one gives way to the one before, and the status
    // under the field says why; a usable one the desktop's programs edit with is warned of.
    void ShortcutRecorded();
    void ShowShortcutStatus(const QKeySequence& keys, const QString& text);

    TFillControl* control_;
    std::vector<Entry> entries_;
    std::vector<std::string> inFile_; // names the profile holds, to empty when removed
    int current_ = -1;
    QKeySequence shortcut_; // the field's last accepted combination
};

// Opens the editor (one per settings window) and brings it to the front.
void OpenFillEditor(QWidget* settingsWindow);

} // namespace mizuka
