#pragma once
// The main bar window: site area, copy buttons, script switch.

#include <functional>
#include <future>
#include <optional>
#include <string>

#include <QWidget>

#include "core/Profile.h"
#include "gui/ProfileHolder.h"
#include "gui/SiteList.h"
#include "gui/fill/FillHost.h"
#include "text/TextForms.h"
#include "ui_FrmMizuka.h"

namespace mizuka {

class TApplication;
class TCopyMenus;
class TFillControl;
class TForm2;

class TForm1 : public QWidget, public Ui::TForm1, public TFillHost, public TProfileHolder {
    Q_OBJECT

public:
    explicit TForm1(TApplication* owner);
    ~TForm1() override;

    // The rest of the start, done once right after the bar's first frame, or before the
    // first input event of the program if that comes sooner: the settings window is made
    // (MakeSettingsLater), the fill sequences and the desktop they fill are made ready,
    // the site list is filled from the names read at construction, and what went wrong
    // reading them is shown.
    void FinishStart();
    // Has `make` make the settings window (and set Form2) in FinishStart, or at once when
    // it is wanted before then (Settings()), so that the bar's first frame need not wait
    // for it.
    void MakeSettingsLater(std::function<void()> make);
    // The settings window, Form2; made here first if it is still to be made.
    TForm2* Settings() const;
    // The same once the names have been read; until then it looks again shortly.
    void FinishStartWhenRead();

    // Script mode: 1 full-width, 2 furigana, 3 half-width katakana.
    int InputMode() const { return FInputMode; }

    // Caption of the ID button, code-page-932 bytes, exactly as last set.
    const std::string& IdCaption() const { return FIdCaption; }
    // `origin`: the encoding of the file the caption's ID was read from.
    void SetIdCaption(const std::string& caption, TextEncoding origin = TextEncoding::Cp932);
    // Shows a caption on the ID button; its "&" marks are drawn, not bound as keys.
    void ShowIdCaption(const QString& caption);

    // The profile values read at start-up; never changed during the run.
    const DataAdress& FullWidth() const { return FFullWidth; }
    const DataAdress& Furigana() const { return FFurigana; }
    const DataAdress& Katakana() const { return FKatakana; }
    const Contact& ContactData() const { return FContact; }
    const Company& CompanyData() const { return FCompany; }
    const Romaji& RomajiData() const { return FRomaji; }
    // What those values were read from: the file's encoding and each row's value there.
    const ProfileFile& ProfileRead() const override { return FProfileRead; }
    Profile ProfileValues() const override {
        return {FFullWidth, FFurigana, FKatakana, FContact, FCompany, FRomaji};
    }
    QWidget* HolderWindow() override { return this; }

    // The settings edit that a left click of this copy button copies now, in the current
    // script mode; nullptr for any other control.
    QLineEdit* CopySource(const QAbstractButton* button) const;
    // The same in script `script` (1 全角, 2 振り, 3 ｶﾀｶﾅ) whatever the script switch shows.
    QLineEdit* CopySource(const QAbstractButton* button, int script) const;
    // The copy button's item in `script`, with the texts its conversions read now;
    // nothing for any other control.
    std::optional<CopyItem> CopyItemOf(const QAbstractButton* button, int script) const;
    // What the copy button copies in `script` converted to `form` (TextForm::AsIs: what
    // a left click copies), read from the settings edits now; empty when the form is not
    // offered for the item or there is nothing to copy.
    QString CopyText(const QAbstractButton* button, int script, TextForm form) const;
    // The copy buttons' menu of converted copies.
    TCopyMenus* CopyMenus() const { return FCopyMenus; }

    // The copy button of fill item `item` (FillItems(), the copy buttons' order).
    QAbstractButton* ItemButton(int item) const;
    // The fill's host: the items of the moment, the site the last Get! found (for the
    // text it looked up; the buttons keep the last site found, as they always have).
    std::optional<CopyItem> FillItemNow(int item, Script script) const override;
    const SiteLookup& LastLookup() const override { return FLastLookup; }
    QString SiteText() const override;
    QWidget* HostWindow() override { return this; }
    // The fill sequences and the 入力... button's menu that runs them.
    TFillControl* Fill() const { return FFill; }

public slots:
    // Site area
    void Button2Click();
    void idClick();
    void pdClick();
    void SpeedButton1Click();
    // Script switch and settings window
    void inflagClick();
    void Button19Click();
    // Script-dependent copies
    void Button5Click();
    void Button9Click();
    void Button10Click();
    void Button7Click();
    void Button8Click();
    void Button30Click();
    void Button11Click();
    void Button14Click();
    void Button29Click();
    // Fixed copies
    void Button13Click();
    void Button3Click();
    void Button4Click();
    void Button16Click();
    void Button20Click();
    void Button21Click();
    void Button22Click();
    void Button15Click();
    void Button31Click();
    void Button35Click();
    void Button33Click();
    void Button36Click();
    void Button32Click();
    void Button34Click();

protected:
    // Panel1 follows the client area; every other control keeps its place.
    void resizeEvent(QResizeEvent* event) override;

private:
    void LookupSite();
    // Copy-from-edit on the edit that the copy button copies in the current script mode;
    // an empty edit shows the nothing-copied mark instead.
    void CopyFor(QAbstractButton* button);

    int FInputMode = 1;
    std::string FSiteOther;
    std::string FSitePassword;
    DataAdress FFullWidth;
    DataAdress FFurigana;
    DataAdress FKatakana;
    Contact FContact;
    Company FCompany;
    Romaji FRomaji;
    ProfileFile FProfileRead;
    std::string FIdCaption;
    // The encodings of the files the ID and the password were read from.
    TextEncoding FIdOrigin = TextEncoding::Cp932;
    TextEncoding FPasswordOrigin = TextEncoding::Cp932;
    TextEncoding FOtherOrigin = TextEncoding::Cp932;
    TCopyMenus* FCopyMenus = nullptr;
    TFillControl* FFill = nullptr;
    bool FSiteFound = false;
    SiteLookup FLastLookup;
    const ProfileLocation& FLocation; // where the profile lives, decided once for the run
    TSiteList FSites; // the combo box's list, with each name's own bytes
    struct SiteSnapshot {
        TSiteNames names;
        bool tooLarge = false;
        TextEncoding encoding = TextEncoding::Cp932;
        NativePath filePath;
    };
    // Starts the read of the site names, unless it has started: `deferred` reads here.
    void StartReading(std::launch how);
    std::function<SiteSnapshot()> FReadSites; // until the read starts
    std::future<SiteSnapshot> FSiteSnapshot;  // read at construction, on one core after the first frame
    QObject* FStartWatch = nullptr;          // calls FinishStart; gone once it ran
    mutable std::function<void()> FMakeSettings; // until the settings window is made
};

extern TForm1* Form1;

} // namespace mizuka
