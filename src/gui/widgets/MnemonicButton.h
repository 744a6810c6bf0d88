#pragma once
// A push button that draws its caption's "&" mnemonic underline but registers no
// shortcut for it. Used where the caption's letter belongs to another binding (the
// script switch shares "I" with the ID button) or where the caption holds arbitrary
// text (the ID button shows a site's login ID, which may contain "&").

#include <QPushButton>
#include <QString>

namespace mizuka {

class TMnemonicButton : public QPushButton {
    Q_OBJECT

public:
    explicit TMnemonicButton(QWidget* parent = nullptr);

    // Shows `caption` as drawn text, "&x" underlining x and "&&" drawing one "&".
    // No shortcut is grabbed, whatever the caption holds.
    void SetCaption(const QString& caption);
    const QString& Caption() const { return caption_; }

    // Hides QAbstractButton::setText, so that the generated layout code (which calls
    // setText on this class) goes through SetCaption too.
    void setText(const QString& caption) { SetCaption(caption); }

    // The caption as read aloud: mnemonic markers removed.
    static QString StripMnemonic(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

} // namespace mizuka
