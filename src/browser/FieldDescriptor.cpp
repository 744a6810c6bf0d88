#include "browser/FieldDescriptor.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include <QJsonObject>
#include <QJsonValue>

namespace mizuka {

namespace {

// Reads one descriptor's keys; the first fault goes into `fault` ("maxlength が数ではありません").
class Reader {
public:
    explicit Reader(const QJsonObject& o) : o_(o) {}

    bool Has(const char* key) const {
        const QJsonValue v = o_.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    }
    void Text(const char* key, QString& to) {
        if (!Has(key)) return;
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isString()) to = v.toString();
        else Fail(key, "が文字列ではありません");
    }
    void Number(const char* key, double& to) {
        if (!Has(key)) return;
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isDouble() && std::isfinite(v.toDouble())) to = v.toDouble();
        else Fail(key, "が数ではありません");
    }
    // A whole number from `low` up.
    void Whole(const char* key, int& to, int low) {
        if (!Has(key)) return;
        const QJsonValue v = o_.value(QLatin1String(key));
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!v.isDouble() || d != std::floor(d) || d < low || d > std::numeric_limits<int>::max())
            Fail(key, low < 0 ? "が -1 以上の整数ではありません" : "が 0 以上の整数ではありません");
        else
            to = static_cast<int>(d);
    }
    void Flag(const char* key, bool& to) {
        if (!Has(key)) return;
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isBool()) to = v.toBool();
        else Fail(key, "が true か false ではありません");
    }
    void Options(std::vector<FieldOption>& to) {
        if (!Has("options")) return;
        const QJsonValue v = o_.value(QLatin1String("options"));
        if (!v.isArray()) return Fail("options", "が配列ではありません");
        for (const QJsonValue& e : v.toArray()) {
            const QJsonObject option = e.toObject();
            const QJsonValue value = option.value(QLatin1String("value"));
            const QJsonValue text = option.value(QLatin1String("text"));
            if (!e.isObject() || !value.isString() || !text.isString())
                return Fail("options", "の要素に文字列の value と text がありません");
            to.push_back({value.toString(), text.toString()});
        }
    }
    void Fail(const char* key, const char* reason) {
        if (fault.isEmpty()) fault = QLatin1String(key) + u' ' + QString::fromUtf8(reason);
    }

    QString fault;

private:
    const QJsonObject& o_;
};

} // namespace

std::optional<std::vector<FieldDescriptor>> FieldsFromJson(const QJsonArray& fields,
                                                           QString& error) {
    std::vector<FieldDescriptor> out;
    out.reserve(static_cast<std::size_t>(fields.size()));
    std::unordered_set<int> seen;
    for (qsizetype at = 0; at < fields.size(); ++at) {
        const QString entry = QStringLiteral("fields[%1]").arg(at);
        if (!fields[at].isObject()) {
            error = entry + QStringLiteral(" がオブジェクトではありません");
            return std::nullopt;
        }
        const QJsonObject o = fields[at].toObject();
        Reader r(o);
        FieldDescriptor f;
        if (!r.Has("index")) r.Fail("index", "がありません");
        if (!r.Has("tag")) r.Fail("tag", "がありません");
        f.index = -1;
        r.Whole("index", f.index, 0);
        r.Text("tag", f.tag);
        r.Text("type", f.type);
        r.Text("name", f.name);
        r.Text("id", f.id);
        r.Text("autocomplete", f.autocomplete);
        r.Text("inputmode", f.inputmode);
        r.Text("pattern", f.pattern);
        r.Text("placeholder", f.placeholder);
        r.Whole("maxlength", f.maxlength, -1);
        r.Text("label", f.label);
        r.Text("section", f.section);
        r.Options(f.options);
        r.Number("x", f.x);
        r.Number("y", f.y);
        r.Number("w", f.w);
        r.Number("h", f.h);
        r.Flag("filled", f.filled);
        r.Flag("readonly", f.readonly);
        if (r.fault.isEmpty() && !seen.insert(f.index).second)
            r.fault = QStringLiteral("index %1 が二度目です").arg(f.index);
        if (!r.fault.isEmpty()) {
            error = entry + QStringLiteral(" の ") + r.fault;
            return std::nullopt;
        }
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace mizuka
