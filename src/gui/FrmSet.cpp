// The data settings window: filling the edits at creation, closing, and saving.

#include "FrmSet.h"

#include <array>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "Application.h"
#include "AutoSize.h"
#include "ContextMenus.h"
#include "EditBytes.h"
#include "Fonts.h"
#include "FrmMizuka.h"
#include "GuiText.h"
#include "IniFile.h"
#include "LetterKeys.h"
#include "Pictures.h"
#include "Profile.h"
#include "TextForms.h"

namespace mizuka {

TForm2* Form2 = nullptr;

namespace {

// The edits of page "半角ｶﾀｶﾅ" and the furigana edits they are made from.
using F2 = Ui::TForm2;
constexpr std::pair<QLineEdit* F2::*, QLineEdit* F2::*> KatakanaSources[] = {
    {&F2::kPostNum, &F2::fPostNum}, {&F2::kTodoufu, &F2::fTodoufu}, {&F2::kKuOrShi, &F2::fKuOrShi},
    {&F2::kMachi, &F2::fMachi},     {&F2::kManson, &F2::fManson},   {&F2::kJyusho, &F2::fJyusho},
    {&F2::kSeiname, &F2::fSeiname}, {&F2::kName, &F2::fName},       {&F2::kFullnam, &F2::fFullnam},
};

} // namespace

TForm2::TForm2(TApplication*) {
    setFont(ProportionalFont(12)); // before the layout, which every control inherits it from
    setupUi(this);
    LetEditsHoldAnyLength(this);
    move(206, 152);
    WidenLabelsToTextBeforeShown(this);
    PageControl1->setFocus(); // the first control in tab order has the focus when shown
    auto* letters = new TLetterKeys(this);
    letters->Bind(Qt::Key_S, Button1);
    letters->Bind(Qt::Key_C, Button2);
    letters->WatchButtons();
    // One more entry in the edits' own context menus, which are built when opened.
    auto* fromFurigana = new TEditMenuEntry(QStringLiteral("ふりがなから作る(&F)"),
                                            [this] { KatakanaFromFurigana(); }, this);
    for (const auto& [katakana, furigana] : KatakanaSources)
        fromFurigana->Watch(this->*katakana);
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    const auto fill = [](QLineEdit* z, QLineEdit* todoufu, QLineEdit* kuOrShi, QLineEdit* machi,
                         QLineEdit* manson, QLineEdit* jyusho, QLineEdit* seiname, QLineEdit* name,
                         QLineEdit* fullnam, const DataAdress& d) {
        SetEditBytes(z, d.PostNum);
        SetEditBytes(todoufu, d.Todoufu);
        SetEditBytes(kuOrShi, d.KuOrShi);
        SetEditBytes(machi, d.Machi);
        SetEditBytes(manson, d.Manson);
        SetEditBytes(jyusho, d.Todoufu + d.KuOrShi + d.Machi + d.Manson);
        SetEditBytes(seiname, d.Seiname);
        SetEditBytes(name, d.Name);
        SetEditBytes(fullnam, d.Seiname + d.Name);
    };
    fill(zPostNum, zTodoufu, zKuOrShi, zMachi, zManson, zJyusho, zSeiname, zName, zFullnam,
         Form1->FullWidth());
    fill(fPostNum, fTodoufu, fKuOrShi, fMachi, fManson, fJyusho, fSeiname, fName, fFullnam,
         Form1->Furigana());
    fill(kPostNum, kTodoufu, kKuOrShi, kMachi, kManson, kJyusho, kSeiname, kName, kFullnam,
         Form1->Katakana());

    const Contact& c = Form1->ContactData();
    SetEditBytes(cTelnumb, c.Telnumb);
    SetEditBytes(cKeinumb, c.Keinumb);
    SetEditBytes(cEmain1, c.Emain1);
    SetEditBytes(cEmain2, c.Emain2);
    SetEditBytes(cUrl, c.Url);
    SetEditBytes(cOther, c.Other);
    SetEditBytes(cPfile, c.Pfile);
    // From the two edits just filled, not from the profile values.
    SetEditBytes(cEmail, EditBytes(cEmain1, QString()) + "@" + EditBytes(cEmain2, QString()));

    const Company& m = Form1->CompanyData();
    SetEditBytes(mPanynam, m.Panynam);
    SetEditBytes(mPostnam, m.Postnam);
    SetEditBytes(mSectnam, m.Sectnam);
    SetEditBytes(mTelnumb, m.Telnumb);
    SetEditBytes(mFaxnumb, m.Faxnumb);
    SetEditBytes(mEmail, m.Email);
    SetEditBytes(mUrl, m.Url);
}

QString TForm2::FieldName(const QLineEdit* edit) const {
    // The label the user reads beside the edit (its buddy in the layout), with its page.
    const QLabel* buddyLabel = nullptr;
    for (const QLabel* l : edit->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == edit) buddyLabel = l;
    // The composed full names have no label of their own: their group's title.
    const auto* group = qobject_cast<const QGroupBox*>(edit->parentWidget());
    QString label = edit == cEmain2 ? QStringLiteral("E-mail  2")
                    : group != nullptr ? group->title()
                                       : edit->objectName();
    // The second e-mail part's label is the "＠" between the parts: named by what it holds.
    if (buddyLabel != nullptr && edit != cEmain2) label = buddyLabel->text();
    if (label.endsWith(u'：')) label.chop(1);
    for (const QWidget* w = edit; w != nullptr; w = w->parentWidget()) {
        const int page = PageControl1->indexOf(const_cast<QWidget*>(w));
        if (page >= 0) return QStringLiteral("%1 / %2").arg(PageControl1->tabText(page), label);
    }
    return label;
}

void TForm2::Button1Click() {
    Application->Guard([this] {
        // Every value is taken before anything is written: a text that cannot be stored
        // refuses the whole save and leaves the file as it was.
        std::array<std::string, ProfileRowCount> values;
        const auto& table = ProfileTable();
        for (int i = 0; i < ProfileRowCount; ++i) {
            const auto* edit = findChild<QLineEdit*>(QString::fromLatin1(table[i].edit));
            const QString field = FieldName(edit);
            std::string& value = values[static_cast<std::size_t>(i)];
            value = EditBytes(edit, field);
            // A value is one line of the file; named by the field the user sees.
            if (value.find_first_of("\r\n") != std::string::npos)
                throw LineBreakRefusal(Application->Location().file,
                                       ToCp932(QStringLiteral("「%1」").arg(field)));
        }
        SaveProfile(Application->Location(), values);
    });
}

void TForm2::KatakanaFromFurigana() {
    Application->Guard([this] {
        std::array<QString, std::size(KatakanaSources)> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QLineEdit* furigana = this->*KatakanaSources[i].second;
            // What the edit shows is what a save will store: the text after a trip
            // through code page 932.
            texts[i] = FromCp932(ToCp932(ToHalfWidth(furigana->text()), FieldName(furigana)));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            QLineEdit* katakana = this->*KatakanaSources[i].first;
            // Select all and insert, so that Ctrl+Z in the edit brings its text back.
            katakana->selectAll();
            katakana->insert(texts[i]);
        }
    });
}

void TForm2::Button2Click() {
    close();
    Form1->setVisible(true);
}

} // namespace mizuka
