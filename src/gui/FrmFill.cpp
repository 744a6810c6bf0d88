#include "gui/FrmFill.h"

#include <algorithm>
#include <optional>

#include <QCloseEvent>
#include <QKeyEvent>

#include "core/AnsiStrings.h"
#include "core/ProfileLocation.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/EditBytes.h"
#include "gui/desktop/Accessibility.h"
#include "gui/desktop/Fonts.h"
#include "gui/fill/FillControl.h"
#include "gui/fill/FillShortcut.h"
#include "gui/widgets/AutoSize.h"

namespace mizuka {

namespace {

// The braced steps the item picker offers after the copy items: the keys of the table,
// then a pause and the site's ID and password.
QStringList KeySteps() {
    QStringList steps;
    for (const FillKeyRow& row : FillKeys())
        if (!row.word.empty()) steps << QString::fromStdString(FillKeyStep(row));
    return steps << u"{WAIT=500}"_qs << u"{ID}"_qs << u"{PASS}"_qs;
}

QString StepsAsLines(const FillSequence& s) {
    return FromCp932(FormatFillSteps(s)).split(u',').join(u'\n');
}

} // namespace

TFormFill::TFormFill(TFillControl* control, QWidget* parent)
    : QWidget(parent, Qt::Window), control_(control) {
    RegisterWindowRole(staticMetaObject.className(), QAccessible::Dialog);
    setFont(BarFont()); // before the layout, as the settings window
    setupUi(this);
    // A name is kept whole however long, as the profile holds it: a cut one would be saved
    // as a new sequence in the original's place.
    LetEditsHoldAnyLength(this);
    WidenLabelsToTextBeforeShown(this);
    for (const FillItem& item : FillItems())
        ItemBox->addItem(FromCp932(item.name));
    ItemBox->addItems(KeySteps());
    for (const std::string& script : ScriptNames())
        ScriptBox->addItem(FromCp932(script));
    connect(ItemBox, &QComboBox::currentIndexChanged, this, &TFormFill::ItemChosen);
    connect(ScriptBox, &QComboBox::currentIndexChanged, this, &TFormFill::OfferForms);
    connect(SeqList, &QListWidget::currentRowChanged, this, [this](int row) {
        Keep();
        Show(row);
    });
    connect(SeqName, &QLineEdit::textEdited, this, [this](const QString& name) {
        if (QListWidgetItem* item = SeqList->currentItem()) item->setText(name);
    });
    // Where shortcuts cannot be taken, the note says what to do instead.
    const bool shortcuts = control_->ShortcutsAvailable();
    SeqShortcut->setVisible(shortcuts);
    ShortcutNote->setVisible(!shortcuts);
    ShortcutStatus->setVisible(shortcuts);
    Label5->setBuddy(shortcuts ? static_cast<QWidget*>(SeqShortcut) : ShortcutNote);
    SeqShortcut->installEventFilter(this);
    connect(SeqShortcut, &QKeySequenceEdit::editingFinished, this, &TFormFill::ShortcutRecorded);
    ItemChosen();
    Load();
}

TFormFill::~TFormFill() {
    // The controls go after this part of the window: what they signal as they go (the
    // shortcut field losing the focus) must not reach it.
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
        child->removeEventFilter(this);
    }
}

bool TFormFill::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SeqShortcut && control_) {
        // While it records, the shortcuts are the edit's, not the desktop's.
        if (event->type() == QEvent::FocusIn) control_->SuspendShortcuts(true);
        if (event->type() == QEvent::FocusOut) control_->SuspendShortcuts(false);
        // Delete and Backspace alone clear it (they are no shortcut of their own); Esc
        // gives up the recording and keeps the combination it had.
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::NoModifier &&
                (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
                SeqShortcut->clear();
                shortcut_ = QKeySequence();
                ShowShortcutStatus(shortcut_, QString());
                return true;
            }
            if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Escape) {
                SeqShortcut->setKeySequence(shortcut_);
                ShowShortcutStatus(shortcut_, ShortcutWarning(shortcut_));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormFill::closeEvent(QCloseEvent* event) {
    if (Unsaved()) {
        const int answer = Application->MessageBox(
            u"入力手順の変更が保存されていません。保存しますか？"_qs, Application->Title(),
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDYES && !Save()) return event->ignore();
        if (answer == IDNO) Load(SeqName->text(), current_); // opened again, it shows the file
        if (answer != IDYES && answer != IDNO) return event->ignore();
    }
    QWidget::closeEvent(event);
}

void TFormFill::hideEvent(QHideEvent* event) {
    if (control_) control_->SuspendShortcuts(false);
    QWidget::hideEvent(event);
}

void TFormFill::ShortcutRecorded() {
    QKeySequence keys = SeqShortcut->keySequence();
    // One combination: the edit would go on to record a second one.
    if (keys.count() > 1) keys = QKeySequence(keys[0]);
    if (const QString fault = ShortcutFault(keys); !keys.isEmpty() && !fault.isEmpty()) {
        SeqShortcut->setKeySequence(shortcut_);
        ShowShortcutStatus(keys, fault);
        return;
    }
    SeqShortcut->setKeySequence(keys);
    shortcut_ = keys;
    ShowShortcutStatus(keys, ShortcutWarning(keys));
}

void TFormFill::ShowShortcutStatus(const QKeySequence& keys, const QString& text) {
    ShortcutStatus->setText(text.isEmpty() ? QString() : ShortcutText(keys) + u": "_qs + text);
}

void TFormFill::Load(const QString& select, int row) {
    entries_.clear();
    inFile_.clear();
    const FillSequences& in = control_->Sequences();
    for (const FillSequence& s : in.sequences) {
        entries_.push_back({FromCp932(s.name), StepsAsLines(s), FromCp932(s.shortcut)});
        if (!in.builtIn) inFile_.push_back(s.name);
    }
    loaded_ = entries_;
    current_ = -1;
    SeqList->clear();
    for (const Entry& e : entries_)
        SeqList->addItem(e.name);
    const auto named = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.name == select; });
    if (named != entries_.end()) row = int(named - entries_.begin());
    SeqList->setCurrentRow(entries_.empty() ? -1 : std::clamp(row, 0, int(entries_.size()) - 1));
    Show(SeqList->currentRow());
    OfferForms(); // the items' texts may have changed since
}

bool TFormFill::Unsaved() {
    Keep();
    return entries_ != loaded_;
}

void TFormFill::Keep() {
    if (current_ < 0 || current_ >= int(entries_.size())) return;
    entries_[current_] = {SeqName->text(), SeqSteps->toPlainText(),
                          ShortcutText(SeqShortcut->keySequence())};
}

void TFormFill::Show(int row) {
    current_ = row;
    const bool any = row >= 0 && row < int(entries_.size());
    SeqName->setText(any ? entries_[row].name : QString());
    SeqSteps->setPlainText(any ? entries_[row].steps : QString());
    shortcut_ = QKeySequence::fromString(any ? entries_[row].shortcut : QString(),
                                         QKeySequence::PortableText);
    SeqShortcut->setKeySequence(shortcut_);
    // One kept in the profile by hand may be refused, or warned of.
    const QString fault = shortcut_.isEmpty() ? QString() : ShortcutFault(shortcut_);
    ShowShortcutStatus(shortcut_, fault.isEmpty() ? ShortcutWarning(shortcut_) : fault);
    for (QWidget* w : {static_cast<QWidget*>(SeqName), static_cast<QWidget*>(SeqSteps),
                       static_cast<QWidget*>(SeqShortcut),
                       static_cast<QWidget*>(AddButton), static_cast<QWidget*>(DeleteButton)})
        w->setEnabled(any);
}

void TFormFill::ItemChosen() {
    const int i = ItemBox->currentIndex();
    const bool copyItem = i >= 0 && i < FillItemCount;
    ScriptBox->setEnabled(copyItem && FillItems()[i].scripted);
    FormBox->setEnabled(copyItem);
    OfferForms();
}

void TFormFill::OfferForms() {
    const int i = ItemBox->currentIndex();
    const QString chosen = FormBox->currentText();
    FormBox->clear();
    FormBox->addItem(u"（そのまま）"_qs);
    if (i >= 0 && i < FillItemCount) {
        const int script = FillItems()[i].scripted ? ScriptBox->currentIndex() + 1 : 1;
        FormBox->addItems(control_->OfferedForms(i, script));
    }
    FormBox->setCurrentIndex(std::max(0, FormBox->findText(chosen)));
}

void TFormFill::NewClick() {
    // Brings a name just typed into entries_, so that the search below sees it.
    Keep();
    QString name = u"新しい入力手順"_qs;
    // With the plain name and the one ending in 2 both taken, the loop tries them in turn and
    // stops at 3.
    for (int n = 2; std::any_of(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.name == name; });
         ++n)
        name = u"新しい入力手順%1"_qs.arg(n);
    // The entry must exist before its row is selected, because the row change makes Show read it.
    entries_.push_back({name, QString(), QString()});
    SeqList->addItem(name);
    SeqList->setCurrentRow(int(entries_.size()) - 1);
    SeqName->setFocus();
    SeqName->selectAll();
}

void TFormFill::DeleteClick() {
    const int row = current_;
    if (row < 0 || row >= int(entries_.size())) return;
    current_ = -1; // nothing to keep of the entry going
    entries_.erase(entries_.begin() + row);
    delete SeqList->takeItem(row);
    // Taking the item may signal a row counted before the removal: deleting row 1 of three can
    // report 2, although the selection ends at 1. Showing the final row puts current_ right.
    Show(SeqList->currentRow());
}

void TFormFill::AddClick() {
    const int i = ItemBox->currentIndex();
    QString step = ItemBox->currentText();
    if (i >= 0 && i < FillItemCount) {
        if (FillItems()[i].scripted) step += u':' + ScriptBox->currentText();
        // Index 0 is the "as is" choice and adds nothing. A step is thus the item, then the script
        // if it has one, then the form, joined by colons.
        if (FormBox->currentIndex() > 0) step += u':' + FormBox->currentText();
    }
    QString text = SeqSteps->toPlainText();
    if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
    SeqSteps->setPlainText(text + step);
    // setPlainText puts the cursor back at the start.
    SeqSteps->moveCursor(QTextCursor::End);
}

void TFormFill::SaveClick() {
    Save();
}

bool TFormFill::Refuse(const QString& text) {
    Application->MessageBox(text, Application->Title(), MB_OK | MB_ICONERROR);
    return false;
}

bool TFormFill::Save() {
    Keep();
    // The faults of what is typed here name the sequence, not the file: nothing of it is
    // in the file yet.
    std::vector<FillSequence> sequences;
    for (const Entry& e : entries_) {
        const auto unsavable = [&](const QString& why) {
            return Refuse(u"入力手順「%1」は保存できません: %2"_qs.arg(e.name, why));
        };
        std::string name;
        try {
            name = ToCp932(e.name, u"入力手順の名前"_qs);
        } catch (const Exception& x) {
            return unsavable(FromCp932(x.Message()));
        }
        if (const std::string fault = FillNameFault(name); !fault.empty())
            return unsavable(FromCp932(fault));
        for (const FillSequence& s : sequences)
            if (SameTextAscii(s.name, name)) return unsavable(u"同じ名前の入力手順があります"_qs);
        std::string error;
        QStringList lines;
        for (const QString& line : e.steps.split(u'\n'))
            if (!line.trimmed().isEmpty()) lines << line;
        std::optional<FillSequence> parsed;
        try {
            parsed = ParseFillSequence(name, ToCp932(lines.join(u','), e.name),
                                       TFillControl::FormNames(), error);
        } catch (const Exception& x) {
            return unsavable(FromCp932(x.Message()));
        }
        if (!parsed) return unsavable(FromCp932(error));
        // The fill's own refusal, now rather than at the fill.
        if (const QString fault = control_->FormFault(*parsed); !fault.isEmpty())
            return unsavable(fault);
        sequences.push_back(*parsed);
        if (e.shortcut.isEmpty()) continue;
        const QKeySequence keys = QKeySequence::fromString(e.shortcut, QKeySequence::PortableText);
        if (const QString fault = ShortcutFault(keys); !fault.isEmpty())
            return Refuse(u"入力手順「%1」のショートカット %2 は使えません: %3"_qs.arg(
                e.name, e.shortcut, fault));
        for (const FillSequence& s : sequences)
            if (s.shortcut == e.shortcut.toStdString())
                return Refuse(u"入力手順「%1」のショートカット %2 は入力手順「%3」も使っています"_qs.arg(
                    e.name, e.shortcut, FromCp932(s.name)));
        sequences.back().shortcut = e.shortcut.toStdString();
    }
    bool saved = false;
    Application->Guard([&] {
        const ProfileLocation& where = control_->Profile();
        PrepareProfileFolder(where);
        SaveFillSequences(where.file, sequences, inFile_, where.installed ? 0600 : 0666);
        saved = true;
        control_->Reload();
        Load(SeqName->text(), current_);
    });
    return saved;
}

void TFormFill::CloseClick() {
    close();
}

void OpenFillEditor(QWidget* settingsWindow) {
    auto* editor = settingsWindow->findChild<TFormFill*>(QString(), Qt::FindDirectChildrenOnly);
    if (editor == nullptr && Application->Fill() != nullptr) {
        editor = new TFormFill(Application->Fill(), settingsWindow);
        editor->move(settingsWindow->pos() + QPoint(24, 24));
    }
    if (editor == nullptr) return;
    // Edits left when the settings window closed over it stay until saved or dropped.
    if (!editor->Unsaved()) editor->Load(editor->SeqName->text());
    editor->show();
    editor->raise();
    editor->activateWindow();
}

} // namespace mizuka
