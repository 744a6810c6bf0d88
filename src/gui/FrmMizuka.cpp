// The main bar: construction, the copy buttons, the script switch and "入力...".

#include "FrmMizuka.h"

#include <vector>

#include <QKeySequence>
#include <QResizeEvent>
#include <QShortcut>

#include "Application.h"
#include "AutoSize.h"
#include "Clipboard.h"
#include "Fonts.h"
#include "FrmSet.h"
#include "GroupFrameStyle.h"
#include "GuiText.h"
#include "LetterKeys.h"
#include "PassFile.h"
#include "Pictures.h"

namespace mizuka {

TForm1* Form1 = nullptr;

TForm1::TForm1(TApplication*) {
    // The window's face is set before the layout is built: every control created by it
    // starts with that font instead of changing it afterwards.
    setFont(ProportionalFont(12));
    // The layout: controls, captions, colours, tab order and click bindings.
    setupUi(this);
    // The copy buttons, which have the fixed-pitch face, and the "＠" between the e-mail
    // parts, which is smaller.
    const QFont fixed = FixedFont(11);
    for (QGroupBox* box : Panel1->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        for (QPushButton* button : box->findChildren<QPushButton*>())
            button->setFont(fixed);
    UseEtchedGroupFrames(Panel1, this);
    Button3->setFont(fixed);
    Button4->setFont(fixed);
    Label3->setFont(ProportionalFont(11));
    move(141, 106);
    WidenLabelsToText(this);
    Button2->setFocus(); // the first control in tab order has the focus when shown
    SpeedButton1->setIcon(QIcon(QPixmap::fromImage(SiteButtonGlyph())));
    ComboBox->setCompleter(nullptr); // the text stays exactly as typed, picked or pasted
    ComboBox->setInsertPolicy(QComboBox::NoInsert);

    // Alt+I belongs to the ID button whatever its caption holds; neither the ID button
    // nor the script switch (whose captions both mark I) registers a mnemonic of its own.
    auto* altI = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_I), this);
    connect(altI, &QShortcut::activated, id, &QAbstractButton::animateClick);
    auto* letters = new TLetterKeys(this);
    letters->Bind(Qt::Key_G, Button2);
    letters->Bind(Qt::Key_I, id);
    letters->Bind(Qt::Key_P, pd);
    letters->Bind(Qt::Key_A, Button6);
    letters->Bind(Qt::Key_N, Button5);
    letters->Bind(Qt::Key_E, Button13);
    letters->Bind(Qt::Key_T, Button16);
    letters->Bind(Qt::Key_K, Button20);
    letters->WatchButtons();

    FInputMode = 1;
    FSiteOther.clear();
    FSitePassword.clear();

    const ProfileLocation& where = Application->Location();
    Profile profile = LoadProfile(where);
    FFullWidth = std::move(profile.FullWidth);
    FFurigana = std::move(profile.Furigana);
    FKatakana = std::move(profile.Katakana);
    FContact = std::move(profile.FContact);
    FCompany = std::move(profile.FCompany);

    {
        passFile sites(FContact.Pfile, where.folder);
        std::vector<std::string> names;
        sites.readSites(names);
        QStringList items;
        items.reserve(static_cast<qsizetype>(names.size()));
        for (const std::string& name : names)
            items << FromCp932(name);
        ComboBox->clear();
        ComboBox->addItems(items);
        // Filling the list selects its first item; the site text starts empty.
        ComboBox->setCurrentIndex(-1);
        ComboBox->clearEditText();
    }

    SetIdCaption("Id(&I)");
}

TForm1::~TForm1() = default;

void TForm1::ShowIdCaption(const QString& caption) {
    id->SetCaption(caption);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    Panel1->setGeometry(0, 0, event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

void TForm1::inflagClick() {
    switch (FInputMode) {
    case 1:
        inputFlagB->SetCaption(QStringLiteral("振り(&I)>>"));
        FInputMode = 2;
        break;
    case 2:
        inputFlagB->SetCaption(QStringLiteral("ｶﾀｶﾅ(&I)>>"));
        FInputMode = 3;
        break;
    default:
        inputFlagB->SetCaption(QStringLiteral("全角(&I)>>"));
        FInputMode = 1;
        break;
    }
}

void TForm1::Button19Click() {
    if (Form2 != nullptr && !Form2->isVisible()) Form2->show();
}

void TForm1::copyInScript(QLineEdit* fullWidth, QLineEdit* furigana, QLineEdit* katakana) {
    switch (FInputMode) {
    case 2:
        CopyFromEdit(furigana);
        break;
    case 3:
        CopyFromEdit(katakana);
        break;
    default:
        CopyFromEdit(fullWidth);
        break;
    }
}

// Script-dependent copies. Handler names follow the layout's bindings, not the buttons.
void TForm1::Button5Click() {
    copyInScript(Form2->zPostNum, Form2->fPostNum, Form2->kPostNum);
}
void TForm1::Button9Click() {
    copyInScript(Form2->zTodoufu, Form2->fTodoufu, Form2->kTodoufu);
}
void TForm1::Button10Click() {
    copyInScript(Form2->zKuOrShi, Form2->fKuOrShi, Form2->kKuOrShi);
}
void TForm1::Button7Click() {
    copyInScript(Form2->zMachi, Form2->fMachi, Form2->kMachi);
}
void TForm1::Button8Click() {
    copyInScript(Form2->zManson, Form2->fManson, Form2->kManson);
}
void TForm1::Button30Click() {
    copyInScript(Form2->zJyusho, Form2->fJyusho, Form2->kJyusho);
}
void TForm1::Button11Click() {
    copyInScript(Form2->zSeiname, Form2->fSeiname, Form2->kSeiname);
}
void TForm1::Button14Click() {
    copyInScript(Form2->zName, Form2->fName, Form2->kName);
}
void TForm1::Button29Click() {
    copyInScript(Form2->zFullnam, Form2->fFullnam, Form2->kFullnam);
}

// Fixed copies.
void TForm1::Button13Click() {
    CopyFromEdit(Form2->cEmail);
}
void TForm1::Button3Click() {
    CopyFromEdit(Form2->cEmain1);
}
void TForm1::Button4Click() {
    CopyFromEdit(Form2->cEmain2);
}
void TForm1::Button16Click() {
    CopyFromEdit(Form2->cTelnumb);
}
void TForm1::Button20Click() {
    CopyFromEdit(Form2->cKeinumb);
}
void TForm1::Button21Click() {
    CopyFromEdit(Form2->cUrl);
}
void TForm1::Button22Click() {
    CopyFromEdit(Form2->cOther);
}
void TForm1::Button15Click() {
    CopyFromEdit(Form2->mPanynam);
}
void TForm1::Button31Click() {
    CopyFromEdit(Form2->mPostnam);
}
void TForm1::Button35Click() {
    CopyFromEdit(Form2->mSectnam);
}
void TForm1::Button33Click() {
    CopyFromEdit(Form2->mTelnumb);
}
void TForm1::Button36Click() {
    CopyFromEdit(Form2->mUrl);
}
void TForm1::Button32Click() {
    CopyFromEdit(Form2->mFaxnumb);
}
void TForm1::Button34Click() {
    CopyFromEdit(Form2->mEmail);
}

} // namespace mizuka
