// The data settings window: filling the edits at creation, closing, and saving.

#include "gui/FrmSet.h"

#include <array>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/ContextMenus.h"
#include "gui/desktop/Fonts.h"
#include "gui/EditBytes.h"
#include "gui/FrmFill.h"
#include "gui/desktop/Accessibility.h"
#include "gui/ProfileHolder.h"
#include "gui/ProfileEdits.h"
#include "text/CopyItems.h"
#include "text/TextForms.h"
#include "gui/widgets/AutoSize.h"
#include "gui/widgets/LetterKeys.h"
#include "gui/widgets/Pictures.h"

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

// The owner's romaji of 氏 and 名, and the furigana whose spelling each stands in for.
constexpr std::pair<QLineEdit* F2::*, QLineEdit* F2::*> RomajiReadings[] = {
    {&F2::fRomajiSeiname, &F2::fSeiname},
    {&F2::fRomajiName, &F2::fName},
};

bool IsRomajiEdit(const TForm2* form, const QLineEdit* edit) {
    for (const auto& [romaji, reading] : RomajiReadings)
        if (form->*romaji == edit) return true;
    return false;
}

// A romaji field holds a passport spelling: refused, naming the field and the character,
// when it holds anything else; stored in capitals.
QString CheckedRomaji(const QString& text, const QString& field) {
    const qsizetype at = NonRomajiAt(text);
    if (at < 0) return text.trimmed().toUpper();
    const uint ucs = QStringView(text).mid(at).toUcs4().value(0);
    // Named by its code point, as the code page could not hold every character.
    const QString code = QStringLiteral("U+%1").arg(ucs, 4, 16, QLatin1Char('0')).toUpper();
    throw Exception(ToCp932(QStringLiteral("「%1」の文字 %2 はローマ字に使えません"
                                           "（英字、空白、- と ' のみ）")
                                .arg(field, code)));
}

} // namespace

TForm2::TForm2(TApplication* owner) : FLocation(owner->Location()) {
    RegisterWindowRole(staticMetaObject.className(), QAccessible::Dialog);
    setFont(BarFont()); // before the layout, which every control inherits it from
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
    // An empty romaji field shows the spelling the copy menu makes of the furigana.
    for (const auto& [romaji, reading] : RomajiReadings)
        connect(this->*reading, &QLineEdit::textChanged, this->*romaji,
                [edit = this->*romaji](const QString& text) {
                    edit->setPlaceholderText(ToRomaji(text));
                });
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    const TProfileHolder* holder = Application->ProfileHolder();
    const Profile profile = holder != nullptr ? holder->ProfileValues() : Profile{};
    FFile = holder != nullptr ? holder->ProfileRead() : ProfileFile{};
    const TextEncoding origin = FFile.encoding;
    for (int row = 0; row < ProfileRowCount; ++row)
        SetEditBytes(this->*ProfileEdits[row], ProfileValue(profile, row), origin);
    // The composed edits: joined once here as the items' table joins them, never saved.
    const std::pair<QLineEdit*, const ItemSource&> composed[] = {
        {zJyusho, SourceOf(copyitem::Address, Script::Zenkaku)},
        {fJyusho, SourceOf(copyitem::Address, Script::Furigana)},
        {kJyusho, SourceOf(copyitem::Address, Script::Katakana)},
        {zFullnam, SourceOf(copyitem::FullName, Script::Zenkaku)},
        {fFullnam, SourceOf(copyitem::FullName, Script::Furigana)},
        {kFullnam, SourceOf(copyitem::FullName, Script::Katakana)},
        {cEmail, SourceOf(copyitem::EmailWhole, Script::Zenkaku)},
    };
    for (const auto& [edit, source] : composed)
        SetEditBytes(edit, SourceBytes(source, [&](int row) { return ProfileValue(profile, row); }),
                     origin);
}

QString TForm2::FieldName(const QLineEdit* edit) const {
    // The label the user reads beside the edit: the one whose buddy it is in the layout.
    const QLabel* buddyLabel = nullptr;
    for (const QLabel* l : edit->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == edit) buddyLabel = l;
    const auto* group = qobject_cast<const QGroupBox*>(edit->parentWidget());
    QString label;
    if (edit == cEmain2)
        label = QStringLiteral("E-mail  2"); // its label is the "＠" between the two parts
    else if (buddyLabel != nullptr)
        label = buddyLabel->text();
    else if (group != nullptr)
        label = group->title(); // the composed full names have no label of their own
    else
        label = edit->objectName();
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
        std::array<bool, ProfileRowCount> changed;
        for (int i = 0; i < ProfileRowCount; ++i) {
            const QLineEdit* edit = this->*ProfileEdits[i];
            const QString field = FieldName(edit);
            std::string& value = values[static_cast<std::size_t>(i)];
            changed[static_cast<std::size_t>(i)] = EditChanged(edit);
            if (IsRomajiEdit(this, edit) && EditChanged(edit))
                value = ToCp932(CheckedRomaji(edit->text(), field));
            else
                value = EditBytes(edit, field);
            // A value is one line of the file; named by the field the user sees.
            if (value.find_first_of("\r\n") != std::string::npos)
                throw LineBreakRefusal(FLocation.file,
                                       ToCp932(QStringLiteral("「%1」").arg(field)));
        }
        // Only the values typed since the load or the last save replace the file's.
        SaveProfile(FLocation, values, changed, FFile);
        for (int i = 0; i < ProfileRowCount; ++i) {
            if (!changed[static_cast<std::size_t>(i)]) continue;
            QLineEdit* edit = this->*ProfileEdits[i];
            const std::string& value = values[static_cast<std::size_t>(i)];
            // A romaji field shows what was stored: in capitals.
            if (IsRomajiEdit(this, edit)) edit->setText(FromCp932(value));
            KeepEditBytes(edit, value);
        }
    });
}

void TForm2::KatakanaFromFurigana() {
    Application->Guard([this] {
        std::array<QString, std::size(KatakanaSources)> texts;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const QLineEdit* furigana = this->*KatakanaSources[i].second;
            // What the edit shows is what a save will store: the text after a trip
            // through the profile's encoding.
            texts[i] = AsStored(this->*KatakanaSources[i].first, ToHalfWidth(furigana->text()),
                                FieldName(furigana));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            QLineEdit* katakana = this->*KatakanaSources[i].first;
            // Select all and insert, so that Ctrl+Z in the edit brings its text back.
            katakana->selectAll();
            katakana->insert(texts[i]);
        }
    });
}

void TForm2::FillClick() {
    OpenFillEditor(this);
}

void TForm2::Button2Click() {
    close();
    if (TProfileHolder* bar = Application->ProfileHolder()) bar->HolderWindow()->setVisible(true);
}

} // namespace mizuka
