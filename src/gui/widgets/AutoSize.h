#pragma once
// Labels as wide as their text: the layouts give each label the width its caption had
// in the original face; a stand-in face may draw it wider, and a label must never clip.

class QWidget;

namespace mizuka {

// Widens every label under `root` whose text needs more room; position, height and
// every narrower label stay as laid out.
void WidenLabelsToText(QWidget* root);

// The same, done once when `root` is first polished, which Qt does before the window
// is first shown. Measuring the texts loads their glyphs, which a window created at
// start-up but shown later need not pay for then.
void WidenLabelsToTextBeforeShown(QWidget* root);

} // namespace mizuka
