#include "gui/fill/FillSteps.h"

#include "core/AnsiStrings.h"
#include "core/CodePage.h"
#include "text/CodePageQString.h"
#include "gui/ContextMenus.h"
#include "gui/SiteList.h"
#include "gui/fill/FillHost.h"

namespace mizuka {

const std::vector<std::string>& TFillSteps::FormNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const CopyMenuEntry& e : CopyMenuEntries())
            v.push_back(ToCp932(e.name));
        return v;
    }();
    return names;
}

std::optional<CopyItem> TFillSteps::StepItem(const FillStep& step) const {
    return host_->FillItemNow(step.item, step.script);
}

QStringList TFillSteps::OfferedForms(int item, int script) const {
    FillStep step;
    step.kind = FillStep::Kind::Copy;
    step.item = item;
    step.script = Script(script);
    QStringList names;
    if (const std::optional<CopyItem> copy = StepItem(step))
        for (const CopyMenuEntry& e : CopyMenuEntries(*copy))
            names << e.name;
    return names;
}

std::optional<TextForm> TFillSteps::StepForm(const FillStep& step, const CopyItem& item) {
    if (step.form.empty()) return TextForm::AsIs;
    for (const CopyMenuEntry& e : CopyMenuEntries(item))
        if (e.name == FromCp932(step.form)) return e.form;
    return std::nullopt;
}

QString TFillSteps::FormRefusal(const FillStep& step, int number) {
    // A conversion the copy menu does not offer for the item is a fault, not an empty field.
    return QStringLiteral("%1 番目の手順「%2」: この項目には使えない変換です")
        .arg(number)
        .arg(FromCp932(FillItems()[step.item].name + ":" + step.form));
}

QString TFillSteps::FormFault(const FillSequence& sequence) const {
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const FillStep& s = sequence.steps[i];
        if (s.kind != FillStep::Kind::Copy) continue;
        const std::optional<CopyItem> item = StepItem(s);
        if (item && !StepForm(s, *item)) return FormRefusal(s, int(i) + 1);
    }
    return {};
}

std::optional<std::vector<FillAction>> TFillSteps::Actions(const FillSequence& sequence,
                                                             QString* fault, bool keepEmpty) const {
    std::vector<FillAction> actions;
    int step = 0;
    for (const FillStep& s : sequence.steps) {
        ++step;
        FillAction a;
        switch (s.kind) {
        case FillStep::Kind::Copy: {
            const std::optional<CopyItem> item = StepItem(s);
            if (!item) {
                *fault = QStringLiteral("設定ウィンドウがありません");
                return std::nullopt;
            }
            const std::optional<TextForm> form = StepForm(s, *item);
            if (!form) {
                *fault = FormRefusal(s, step);
                return std::nullopt;
            }
            const QString text = Convert(*item, *form);
            // An empty item pastes nothing: the clipboard would still hold the item before.
            if (text.isEmpty() && !keepEmpty) continue;
            a = FillAction::Paste(text);
            break;
        }
        case FillStep::Kind::Id:
        case FillStep::Kind::Pass: {
            const SiteLookup& found = host_->LastLookup();
            if (!found.done) {
                *fault = QStringLiteral("{ID} と {PASS} には、先にサイトを調べてください（Get!）");
                return std::nullopt;
            }
            // Only the site found for the text the site box shows now: never the one
            // before a miss, nor one looked up for another text.
            const QString shown = ShownInBox(host_->SiteText());
            if (found.text != host_->SiteText()) {
                *fault = QStringLiteral("サイトの欄の「%1」はまだ調べていません。{ID} と {PASS} "
                                        "の前に Get! を押してください")
                             .arg(shown);
                return std::nullopt;
            }
            if (!found.found) {
                *fault = QStringLiteral("「%1」はパスワードファイルに見つかりませんでした。"
                                        "{ID} と {PASS} は使えません")
                             .arg(shown);
                return std::nullopt;
            }
            const QString site = FromText(found.site, found.origin);
            if (s.kind == FillStep::Kind::Id) {
                const QString id = FromText(found.id, found.origin);
                if (id.isEmpty() && !keepEmpty) continue;
                a = FillAction::Paste(id);
            } else {
                if (found.password.empty()) {
                    *fault = QStringLiteral("サイト「%1」にはパスワードがありません").arg(site);
                    return std::nullopt;
                }
                a = FillAction::Paste(FromText(found.password, found.origin), true);
            }
            break;
        }
        case FillStep::Kind::Key:
            a = FillAction::Press(s.key);
            break;
        case FillStep::Kind::Wait:
            a = FillAction::Pause(s.waitMs);
            break;
        }
        a.step = step;
        actions.push_back(std::move(a));
    }
    return actions;
}

} // namespace mizuka
