#pragma once
// The window that edits the fill sequences, opened from the settings window: the list of
// sequences, a name and the steps one per line, pickers that add a step, and a save that
// writes only the section of the sequences. Closing it with unsaved edits asks first.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "gui/fill/FillControl.h"
#include "ui_FrmFill.h"

namespace mizuka {


class TFormFill : public QWidget, public Ui::TFormFill {
    Q_OBJECT

public:
    TFormFill(TFillControl* control, QWidget* parent);
    ~TFormFill() override;

    // Shows the sequences as they are now in use, the one named `select` chosen (else the
    // one at `row`, else the first).
    void Load(const QString& select = QString(), int row = 0);
    // Whether the edits differ from what was loaded.
    bool Unsaved();

public slots:
    void NewClick();
    void DeleteClick();
    void AddClick();
    void SaveClick();
    void CloseClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString name, steps; // steps one per line
        QString shortcut;    // portable text, empty for none
        bool operator==(const Entry&) const = default;
    };
    // Checks and writes the sequences; false when a fault was shown instead.
    bool Save();
    // The box of a sequence the save refuses, naming it and why (not the file: the text
    // is not in it yet); false.
    bool Refuse(const QString& text);
    void Keep();     // the edits into the current entry
    void Show(int row);
    void ItemChosen();
    // The 変換 picker: the chosen item's own copy-menu entries, after （そのまま）.
    void OfferForms();
    // A recorded combination: a refused one gives way to the one before, and the status
    // under the field says why; a usable one the desktop's programs edit with is warned of.
    void ShortcutRecorded();
    void ShowShortcutStatus(const QKeySequence& keys, const QString& text);

    // The main bar's; it may go first when the program ends, the editor's focus-out after it.
    QPointer<TFillControl> control_;
    std::vector<Entry> entries_;
    std::vector<Entry> loaded_; // as Load showed them, to tell unsaved edits
    std::vector<std::string> inFile_; // names the profile holds, to empty when removed
    int current_ = -1;
    QKeySequence shortcut_; // the field's last accepted combination
};

// Opens the editor (one per settings window) and brings it to the front.
void OpenFillEditor(QWidget* settingsWindow);

} // namespace mizuka
