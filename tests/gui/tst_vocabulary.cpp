// Every conversion of the copy menu's table works in a fill sequence as it does in the menu:
// for each item, script and entry the menu offers, the step "item:script:entry" gives the
// text the entry copies. A conversion added to the table then works in both, or this fails.

#include <QTest>

#include "core/FillSequence.h"
#include "text/CodePageQString.h"
#include "gui/ContextMenus.h"
#include "gui/fill/FillControl.h"
#include "gui/FrmMizuka.h"
#include "Windows.h"

using namespace mizuka;

class TestVocabulary : public testsupport::WindowsTest {
    Q_OBJECT

private slots:
    void everyConversionFillsAsTheMenuCopies() {
        testsupport::Windows w;
        w.WriteProfile(testsupport::DistinctProfile);
        w.Start();
        TFillControl* fill = w.form1->Fill();
        int checked = 0;
        for (int item = 0; item < FillItemCount; ++item) {
            const FillItem& named = FillItems()[std::size_t(item)];
            for (int script = 1; script <= (named.scripted ? 3 : 1); ++script) {
                const std::optional<CopyItem> copy = w.form1->FillItemNow(item, Script(script));
                if (!copy) continue;
                for (const CopyMenuEntry& entry : CopyMenuEntries(*copy)) {
                    const QString menu = w.form1->CopyText(w.form1->ItemButton(item), script, entry.form);
                    std::string step = named.name;
                    if (named.scripted) step += ":" + ScriptName(Script(script));
                    step += ":" + ToCp932(entry.name);
                    const QByteArray row = FromCp932(step).toUtf8();
                    std::string error;
                    const auto sequence = ParseFillSequence("x", step, TFillControl::FormNames(), error);
                    QVERIFY2(sequence, row + ": " + QByteArray::fromStdString(error));
                    QString fault;
                    const auto actions = fill->Actions(*sequence, &fault, true);
                    QVERIFY2(actions && actions->size() == 1, row + ": " + fault.toUtf8());
                    COMPARE_TEXT(actions->front().text, menu);
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 0);
    }
};

MIZUKA_WINDOWS_TEST_MAIN(TestVocabulary, true)

#include "tst_vocabulary.moc"
