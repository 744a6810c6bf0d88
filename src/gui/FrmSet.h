#pragma once
// The data settings window: five pages of edits holding the live profile.

#include <QWidget>

#include "core/Profile.h"
#include "ui_FrmSet.h"

namespace mizuka {

class TApplication;

class TForm2 : public QWidget, public Ui::TForm2 {
    Q_OBJECT

public:
    explicit TForm2(TApplication* owner);
    ~TForm2() override;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    // "入力手順(&J)...": opens the editor of the fill sequences.
    void FillClick();

    // "ふりがなから作る(&F)": each edit of page "半角ｶﾀｶﾅ" gets the half-width form of the
    // matching furigana edit, as one undo step of that edit. Refused as a whole, with
    // the standard error box, when a result cannot be stored in code page 932.
    void KatakanaFromFurigana();

private:
    // How an error message names the edit's field: its page and its label.
    QString FieldName(const QLineEdit* edit) const;

    // What the edits' values were read from, and what the last save wrote.
    ProfileFile FFile;
    const ProfileLocation& FLocation; // where the profile is read and saved, for the run
};

extern TForm2* Form2;

} // namespace mizuka
