#include "browser/FieldClassifier.h"

namespace mizuka {

std::vector<FieldVerdict> Classify(const std::vector<FieldDescriptor>& fields) {
    std::vector<FieldVerdict> out;
    for (const FieldDescriptor& f : fields) {
        FieldVerdict v;
        v.index = f.index;
        v.reason = QStringLiteral("未実装");
        out.push_back(v);
    }
    return out;
}

} // namespace mizuka
