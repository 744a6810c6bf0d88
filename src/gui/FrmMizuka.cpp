// The main bar: construction, the copy buttons, the script switch and "入力...".

#include "gui/FrmMizuka.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <sched.h>

#include <QCoreApplication>
#include <QKeySequence>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include "core/PassFile.h"
#include "gui/Application.h"
#include "text/CodePageQString.h"
#include "gui/ContextMenus.h"
#include "gui/desktop/Clipboard.h"
#include "gui/desktop/Fonts.h"
#include "gui/EditBytes.h"
#include "gui/fill/FillControl.h"
#include "gui/FrmSet.h"
#include "gui/desktop/Accessibility.h"
#include "gui/NothingCopied.h"
#include "gui/ProfileEdits.h"
#include "text/CopyItems.h"
#include "text/TextForms.h"
#include "gui/widgets/AutoSize.h"
#include "gui/widgets/GroupFrameStyle.h"
#include "gui/widgets/LetterKeys.h"
#include "gui/widgets/Pictures.h"

namespace mizuka {

TForm1* Form1 = nullptr;

namespace {

// Each copy button and the settings edits it copies in script modes 1, 2 and 3; a fixed
// copy names the same edit three times. What the item is, and which profile rows its
// edits show, is the items' table (CopyItemTable), in the same order. Handler names follow
// the layout's bindings.
struct CopyRow {
    QPushButton* Ui::TForm1::*button;
    QLineEdit* Ui::TForm2::*edits[3];
};
using F1 = Ui::TForm1;
using F2 = Ui::TForm2;
constexpr CopyRow CopyTable[] = {
    {&F1::Button1, {&F2::zPostNum, &F2::fPostNum, &F2::kPostNum}}, // 〒: Button5Click
    {&F1::Button9, {&F2::zTodoufu, &F2::fTodoufu, &F2::kTodoufu}}, // 都道府県: Button9Click
    {&F1::Button10, {&F2::zKuOrShi, &F2::fKuOrShi, &F2::kKuOrShi}}, // 区・市: Button10Click
    {&F1::Button7, {&F2::zMachi, &F2::fMachi, &F2::kMachi}}, // 町～: Button7Click
    {&F1::Button8, {&F2::zManson, &F2::fManson, &F2::kManson}}, // ﾏﾝｼｮﾝ名: Button8Click
    {&F1::Button6, {&F2::zJyusho, &F2::fJyusho, &F2::kJyusho}}, // 全住所: Button30Click
    {&F1::Button11, {&F2::zSeiname, &F2::fSeiname, &F2::kSeiname}}, // 氏: Button11Click
    {&F1::Button14, {&F2::zName, &F2::fName, &F2::kName}}, // 名: Button14Click
    {&F1::Button5, {&F2::zFullnam, &F2::fFullnam, &F2::kFullnam}}, // 名前: Button29Click
    {&F1::Button13, {&F2::cEmail, &F2::cEmail, &F2::cEmail}}, // Email(E): Button13Click
    {&F1::Button3, {&F2::cEmain1, &F2::cEmain1, &F2::cEmain1}}, // Email: Button3Click
    {&F1::Button4, {&F2::cEmain2, &F2::cEmain2, &F2::cEmain2}}, // ﾌﾟﾛﾊﾞｲﾀﾞ: Button4Click
    {&F1::Button16, {&F2::cTelnumb, &F2::cTelnumb, &F2::cTelnumb}}, // 電話: Button16Click
    {&F1::Button20, {&F2::cKeinumb, &F2::cKeinumb, &F2::cKeinumb}}, // 携帯: Button20Click
    {&F1::Button21, {&F2::cUrl, &F2::cUrl, &F2::cUrl}}, // URL: Button21Click
    {&F1::Button22, {&F2::cOther, &F2::cOther, &F2::cOther}}, // その他: Button22Click
    {&F1::Button15, {&F2::mPanynam, &F2::mPanynam, &F2::mPanynam}}, // 会社名: Button15Click
    {&F1::Button31, {&F2::mPostnam, &F2::mPostnam, &F2::mPostnam}}, // 部署名: Button31Click
    {&F1::Button35, {&F2::mSectnam, &F2::mSectnam, &F2::mSectnam}}, // 課名: Button35Click
    {&F1::Button33, {&F2::mTelnumb, &F2::mTelnumb, &F2::mTelnumb}}, // 会社電話: Button33Click
    {&F1::Button36, {&F2::mUrl, &F2::mUrl, &F2::mUrl}}, // 会社URL: Button36Click
    {&F1::Button32, {&F2::mFaxnumb, &F2::mFaxnumb, &F2::mFaxnumb}}, // FAX: Button32Click
    {&F1::Button34, {&F2::mEmail, &F2::mEmail, &F2::mEmail}}, // E-mail: Button34Click
};
// Fill sequences name the copy items in this order.
static_assert(std::size(CopyTable) == FillItemCount);

// Every edit of a single profile row is the edit the settings window shows that row in,
// so that the main bar copies what the items' table says the host fills.
constexpr bool EditsShowTheTablesRows() {
    for (int item = 0; item < FillItemCount; ++item)
        for (int s = 0; s < 3; ++s) {
            const ItemSource& source = CopyItemTable[item].sources[s];
            if (!source.Joined() && CopyTable[item].edits[s] != ProfileEdits[source.rows[0]])
                return false;
        }
    return true;
}
static_assert(EditsShowTheTablesRows());

int ItemOf(const TForm1* form, const QAbstractButton* button) {
    for (int i = 0; i < FillItemCount; ++i)
        if (form->*CopyTable[i].button == button) return i;
    return -1;
}

// Up to this size the site names are read on the GUI thread at construction (a few
// milliseconds at most); a larger file is read on a worker thread while the layout is built.
constexpr std::uintmax_t InlineReadBytes = 1024 * 1024;

// The cores this program may run on.
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

int ScriptIndex(int script) {
    return script == 2 || script == 3 ? script - 1 : 0;
}

// Calls FinishStart once: queued right after the window's first frame has been drawn, or
// at once before the first input event of the program is delivered to anything.
class StartWatch : public QObject {
public:
    explicit StartWatch(TForm1* form) : QObject(form), form_(form) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Expose:
            // The frame is drawn while the expose event is handled; the call comes after.
            if (watched == static_cast<QObject*>(form_->windowHandle()))
                QMetaObject::invokeMethod(form_, &TForm1::FinishStartWhenRead, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::Drop:
            form_->FinishStart();
            break;
        default:
            break;
        }
        return false;
    }

private:
    TForm1* form_;
};

} // namespace

TForm1::TForm1(TApplication* owner) : FLocation(owner->Location()) {
    // A frame for screen readers, named by its title.
    RegisterWindowRole(staticMetaObject.className(), QAccessible::Window);
    // The profile first, so that the site names are read on a worker thread while the
    // layout is built; the list is filled from them right after the first frame.
    const ProfileLocation& where = FLocation;
    Profile profile = LoadProfile(where, &FProfileRead);
    FFullWidth = std::move(profile.FullWidth);
    FFurigana = std::move(profile.Furigana);
    FKatakana = std::move(profile.Katakana);
    FContact = std::move(profile.FContact);
    FCompany = std::move(profile.FCompany);
    FRomaji = std::move(profile.FRomaji);
    auto file = std::make_unique<passFile>(FContact.Pfile, where.folder);
    std::error_code unknown;
    const std::uintmax_t bytes =
        file->IsOpen() ? std::filesystem::file_size(file->FilePath().bytes, unknown) : 0;
    // A small file is read at once: starting a thread would cost more time than the read,
    // and a megabyte of memory for its stack and allocator arena. The deferred read runs
    // here; its result (or failure) waits for the list to be filled.
    const bool small = !unknown && bytes <= InlineReadBytes;
    const auto read = [file = std::shared_ptr<passFile>(std::move(file))] {
        SiteSnapshot sites;
        file->readSites(sites.names);
        sites.tooLarge = file->TooLarge();
        sites.encoding = file->Encoding();
        sites.filePath = file->FilePath();
        return sites;
    };
    FReadSites = read;
    // On a single core a thread reading now would take it from the layout: there the
    // read starts once the first frame is out.
    if (small)
        StartReading(std::launch::deferred);
    else if (UsableCores() != 1)
        StartReading(std::launch::async);

    // The window's face is set before the layout is built: every control created by it
    // starts with that font instead of changing it afterwards.
    setFont(BarFont());
    // The layout: controls, captions, colours, tab order and click bindings.
    setupUi(this);
    LetEditsHoldAnyLength(this);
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
    SpeedButton1->SetGlyph(SiteButtonGlyph());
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
    // The copy buttons' context menu; it is built the first time it is opened.
    FCopyMenus = new TCopyMenus(
        this, [this](const QAbstractButton* b) { return CopyItemOf(b, FInputMode); });
    for (const CopyRow& row : CopyTable)
        FCopyMenus->Watch(this->*row.button);
    // 入力...'s context menu runs the fill sequences.
    FFill = new TFillControl(this, FLocation);
    Application->SetFill(FFill);
    Application->SetProfileHolder(this);
    FFill->Watch(Button17);

    FInputMode = 1;
    FSiteOther.clear();
    FSitePassword.clear();

    SetIdCaption("Id(&I)");
    FStartWatch = new StartWatch(this);
}

void TForm1::MakeSettingsLater(std::function<void()> make) {
    FMakeSettings = std::move(make);
}

TForm2* TForm1::Settings() const {
    if (FMakeSettings) std::exchange(FMakeSettings, nullptr)();
    return Form2;
}

void TForm1::StartReading(std::launch how) {
    if (!FReadSites) return;
    const std::function<SiteSnapshot()> read = std::exchange(FReadSites, nullptr);
    try {
        FSiteSnapshot = std::async(how, read);
    } catch (const std::system_error&) {
        // No thread can be started (the machine's limits): read here, as a small file is.
        how = std::launch::deferred;
        FSiteSnapshot = std::async(how, read);
    }
    if (how == std::launch::deferred) FSiteSnapshot.wait();
}

void TForm1::FinishStart() {
    Application->SetIcon();
    FFill->Prepare();
    StartReading(std::launch::deferred); // wanted before it started: read here
    Settings();
    if (!FSiteSnapshot.valid()) return;
    // This may run inside the watch's own filter: it goes once that has returned.
    QCoreApplication::instance()->removeEventFilter(FStartWatch);
    std::exchange(FStartWatch, nullptr)->deleteLater();
    try {
        SiteSnapshot sites = FSiteSnapshot.get();
        FSites.Fill(ComboBox, std::move(sites.names), sites.encoding);
        // Said once, when the bar is up; the settings window, where the path can be
        // corrected, works as always.
        if (sites.tooLarge)
            QTimer::singleShot(0, this, [path = std::move(sites.filePath)] {
                Application->ShowException(PassFileTooLarge(path));
            });
    } catch (...) {
        // Shown as any failure of the start is, just after the bar appears; the list
        // stays empty.
        QTimer::singleShot(0, this, [failure = std::current_exception()] {
            Application->Guard([&failure] { std::rethrow_exception(failure); });
        });
    }
}

void TForm1::FinishStartWhenRead() {
    Application->SetIcon();
    FFill->Prepare();
    StartReading(std::launch::async);
    Settings();
    if (!FSiteSnapshot.valid()) return;
    // Right after the first frame, without waiting there for the reading to end: the
    // frame goes out to the display first.
    if (FSiteSnapshot.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        FinishStart();
    else
        QTimer::singleShot(1, this, &TForm1::FinishStartWhenRead);
}

TForm1::~TForm1() {
    if (Application != nullptr && Application->Fill() == FFill) Application->SetFill(nullptr);
    if (Application != nullptr && Application->ProfileHolder() == this)
        Application->SetProfileHolder(nullptr);
}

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
    if (TForm2* settings = Settings(); settings != nullptr && !settings->isVisible())
        settings->show();
}

QLineEdit* TForm1::CopySource(const QAbstractButton* button) const {
    return CopySource(button, FInputMode);
}

QAbstractButton* TForm1::ItemButton(int item) const {
    if (item < 0 || item >= FillItemCount) return nullptr;
    return this->*CopyTable[item].button;
}

std::optional<CopyItem> TForm1::FillItemNow(int item, Script script) const {
    return CopyItemOf(ItemButton(item), int(script));
}

QLineEdit* TForm1::CopySource(const QAbstractButton* button, int script) const {
    const int item = ItemOf(this, button);
    TForm2* settings = item >= 0 ? Settings() : nullptr;
    if (settings == nullptr) return nullptr;
    return settings->*CopyTable[item].edits[ScriptIndex(script)];
}

std::optional<CopyItem> TForm1::CopyItemOf(const QAbstractButton* button, int script) const {
    const int item = ItemOf(this, button);
    TForm2* settings = item >= 0 ? Settings() : nullptr;
    if (settings == nullptr) return std::nullopt;
    return MakeCopyItem(
        item, Script(ScriptIndex(script) + 1),
        [settings](int i, Script s) {
            return (settings->*CopyTable[i].edits[int(s) - 1])->text();
        },
        [settings](int row) { return (settings->*ProfileEdits[row])->text(); });
}

QString TForm1::CopyText(const QAbstractButton* button, int script, TextForm form) const {
    const std::optional<CopyItem> item = CopyItemOf(button, script);
    return item ? Convert(*item, form) : QString();
}

void TForm1::CopyFor(QAbstractButton* button) {
    QLineEdit* edit = CopySource(button);
    if (edit == nullptr) return;
    if (edit->text().isEmpty())
        ShowNothingCopied(button); // the clipboard keeps what it held
    else
        CopyFromEdit(edit);
}

// Script-dependent copies. Handler names follow the layout's bindings, not the buttons.
void TForm1::Button5Click() {
    CopyFor(Button1);
}
void TForm1::Button9Click() {
    CopyFor(Button9);
}
void TForm1::Button10Click() {
    CopyFor(Button10);
}
void TForm1::Button7Click() {
    CopyFor(Button7);
}
void TForm1::Button8Click() {
    CopyFor(Button8);
}
void TForm1::Button30Click() {
    CopyFor(Button6);
}
void TForm1::Button11Click() {
    CopyFor(Button11);
}
void TForm1::Button14Click() {
    CopyFor(Button14);
}
void TForm1::Button29Click() {
    CopyFor(Button5);
}

// Fixed copies.
void TForm1::Button13Click() {
    CopyFor(Button13);
}
void TForm1::Button3Click() {
    CopyFor(Button3);
}
void TForm1::Button4Click() {
    CopyFor(Button4);
}
void TForm1::Button16Click() {
    CopyFor(Button16);
}
void TForm1::Button20Click() {
    CopyFor(Button20);
}
void TForm1::Button21Click() {
    CopyFor(Button21);
}
void TForm1::Button22Click() {
    CopyFor(Button22);
}
void TForm1::Button15Click() {
    CopyFor(Button15);
}
void TForm1::Button31Click() {
    CopyFor(Button31);
}
void TForm1::Button35Click() {
    CopyFor(Button35);
}
void TForm1::Button33Click() {
    CopyFor(Button33);
}
void TForm1::Button36Click() {
    CopyFor(Button36);
}
void TForm1::Button32Click() {
    CopyFor(Button32);
}
void TForm1::Button34Click() {
    CopyFor(Button34);
}

} // namespace mizuka
