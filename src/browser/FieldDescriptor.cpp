#include "browser/FieldDescriptor.h"

namespace mizuka {

std::optional<std::vector<FieldDescriptor>> FieldsFromJson(const QJsonArray&, QString& error) {
    error = QStringLiteral("not yet");
    return std::nullopt;
}

} // namespace mizuka
