#pragma once
// Labels as wide as their text: the layouts give each label the width its caption had
// in the original face; a stand-in face may draw it wider, and a label must never clip.

class QWidget;

namespace mizuka {

// Widens every label under `root` whose text needs more room; position, height and
// every narrower label stay as laid out.
void WidenLabelsToText(QWidget* root);

} // namespace mizuka
