#pragma once
// What belongs in each field of a form: from the descriptors the extension collected (and
// the groups they make, fields under one label side by side) to a copy item, its script and
// its conversion, the site's ID or password, or "unknown" with the reason. The rules are
// tables of label words, autocomplete tokens, patterns and group shapes; a field two rules
// claim differently is unknown, never a guess.

#include <vector>

#include "browser/FieldDescriptor.h"

namespace mizuka {

// One verdict per descriptor, in the descriptors' order.
std::vector<FieldVerdict> Classify(const std::vector<FieldDescriptor>& fields);

} // namespace mizuka
