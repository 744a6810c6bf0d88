#pragma once
// The steps of a sequence turned into what a fill does: the items of the moment (the copy
// buttons' texts, converted as their copy menu converts them; the site just found's ID and
// password), keys and pauses. The conversions a step may name are the copy menu's own.

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/FillSequence.h"
#include "text/TextForms.h"
#include "gui/fill/Filler.h"

namespace mizuka {

class TFillHost;

class TFillSteps {
public:
    explicit TFillSteps(TFillHost* host) : host_(host) {}

    // The copy menu's conversions a step may name, as code-page-932 captions.
    static const std::vector<std::string>& FormNames();
    // The conversions a copy step of `item` (FillItems()) in `script` may name now: the
    // entries of that item's copy menu, by their captions without the key.
    QStringList OfferedForms(int item, int script) const;
    // The fill's refusal of the first copy step whose conversion its item's copy menu does
    // not offer now ("2 番目の手順「〒:全角:スペース区切り」: …"); empty when there is none.
    QString FormFault(const FillSequence& sequence) const;
    // The items of a sequence now, or the reason it cannot run. With `keepEmpty` an empty
    // item stays, as a paste of nothing.
    std::optional<std::vector<FillAction>> Actions(const FillSequence& sequence, QString* fault,
                                                   bool keepEmpty = false) const;

private:
    std::optional<CopyItem> StepItem(const FillStep& step) const;
    static std::optional<TextForm> StepForm(const FillStep& step, const CopyItem& item);
    static QString FormRefusal(const FillStep& step, int number);

    TFillHost* host_;
};

} // namespace mizuka
