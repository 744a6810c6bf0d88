#pragma once
// The data settings window: five pages of edits holding the live profile.

#include <QWidget>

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

private:
    // How an error message names the edit's field: its page and its label.
    QString FieldName(const QLineEdit* edit) const;
};

extern TForm2* Form2;

} // namespace mizuka
