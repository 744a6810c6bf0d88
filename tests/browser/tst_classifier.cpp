// The field classifier against the forms in forms/: descriptors as the collector gave them
// for the journeys' pages, and forms in its shape written by hand, with the verdict each
// field should get (the item, its script and conversion as the copy menu names them, the
// ID, the password, or unknown with a word of the reason). Then what holds for every
// verdict of every form, and the descriptors' JSON.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "browser/FieldClassifier.h"
#include "core/FillSequence.h"
#include "text/CodePageQString.h"
#include "text/TextForms.h"
#include "TextCompare.h"

using namespace mizuka;

namespace {

struct FormCase {
    QString name; // the file, and the case within it
    QJsonArray fields, expect;
};

QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("%s: cannot be read", qPrintable(path));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) qFatal("%s: %s", qPrintable(path), qPrintable(error.errorString()));
    return doc.object();
}

// The forms: each <name>.collected.json (what the collector saw in a page of
// tests/e2e/forms, as collect_fixtures.py writes it) with the verdicts of <name>.expect.json,
// and the files of forms written by hand, one form or a list of "cases".
const std::vector<FormCase>& Forms() {
    static const std::vector<FormCase> forms = [] {
        std::vector<FormCase> all;
        const QDir dir(QStringLiteral(FORMS_DIR));
        const QLatin1String collected(".collected.json"), expect(".expect.json");
        for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            if (file.endsWith(expect)) {
                if (!dir.exists(file.chopped(expect.size()) + collected))
                    qFatal("%s: no collected form beside it", qPrintable(file));
                continue;
            }
            if (file.endsWith(collected)) {
                const QString base = file.chopped(collected.size());
                if (!dir.exists(base + expect)) qFatal("%s: no %s%s", qPrintable(file), qPrintable(base), expect.data());
                all.push_back({base, ReadJson(dir.filePath(file)).value(QLatin1String("fields")).toArray(),
                               ReadJson(dir.filePath(base + expect)).value(QLatin1String("expect")).toArray()});
                continue;
            }
            const QJsonObject o = ReadJson(dir.filePath(file));
            const QString base = file.chopped(5);
            if (o.contains(QLatin1String("cases"))) {
                for (const QJsonValue& c : o.value(QLatin1String("cases")).toArray()) {
                    const QJsonObject co = c.toObject();
                    all.push_back({base + u'/' + co.value(QLatin1String("name")).toString(),
                                   co.value(QLatin1String("fields")).toArray(),
                                   co.value(QLatin1String("expect")).toArray()});
                }
            } else {
                all.push_back({base, o.value(QLatin1String("fields")).toArray(),
                               o.value(QLatin1String("expect")).toArray()});
            }
        }
        return all;
    }();
    return forms;
}

std::vector<FieldDescriptor> Descriptors(const FormCase& form) {
    QString error;
    const auto fields = FieldsFromJson(form.fields, error);
    if (!fields) qFatal("%s: %s", qPrintable(form.name), qPrintable(error));
    return *fields;
}

QString ItemName(int item) {
    return FromCp932(FillItems().at(std::size_t(item)).name);
}

ItemKind KindOf(const QString& item) {
    if (item == u"〒") return ItemKind::Postal;
    if (item == u"氏") return ItemKind::Family;
    if (item == u"名") return ItemKind::Given;
    if (item == u"名前") return ItemKind::FullName;
    if (item == u"都道府県" || item == u"区・市" || item == u"町～" || item == u"ﾏﾝｼｮﾝ名" ||
        item == u"全住所")
        return ItemKind::Address;
    if (item == u"電話" || item == u"携帯" || item == u"会社電話" || item == u"FAX")
        return ItemKind::Phone;
    return ItemKind::Other;
}

// The copy menu's caption of a conversion ("前3桁"; the parts by the item's kind).
QString FormCaption(TextForm form, ItemKind kind) {
    const bool postal = kind == ItemKind::Postal;
    switch (form) {
    case TextForm::Katakana: return QStringLiteral("全角カタカナ");
    case TextForm::Hiragana: return QStringLiteral("ひらがな");
    case TextForm::HalfWidth: return QStringLiteral("半角");
    case TextForm::FullWidth: return QStringLiteral("全角");
    case TextForm::NoHyphens: return QStringLiteral("ハイフンなし");
    case TextForm::Spaced: return QStringLiteral("スペース区切り");
    case TextForm::FirstPart: return postal ? QStringLiteral("前3桁") : QStringLiteral("市外局番");
    case TextForm::SecondPart: return postal ? QStringLiteral("後4桁") : QStringLiteral("市内局番");
    case TextForm::ThirdPart: return QStringLiteral("番号");
    case TextForm::NarrowAlnum: return QStringLiteral("英数字を半角");
    case TextForm::Digits: return QStringLiteral("半角・ハイフンなし");
    case TextForm::Romaji: return QStringLiteral("ローマ字");
    case TextForm::AsIs: return QString();
    }
    return QStringLiteral("?");
}

// A verdict as the fixtures write it: "〒 / 全角 / 前3桁", "ID", "パスワード", "unknown".
QString Describe(const FieldVerdict& v) {
    switch (v.kind) {
    case FieldVerdict::Kind::Id: return QStringLiteral("ID");
    case FieldVerdict::Kind::Password: return QStringLiteral("パスワード");
    case FieldVerdict::Kind::Unknown: return QStringLiteral("unknown");
    case FieldVerdict::Kind::Item: break;
    }
    const QString item = ItemName(v.item);
    QStringList parts{item};
    if (FillItems().at(std::size_t(v.item)).scripted) parts << FromCp932(ScriptName(v.script));
    else if (v.script != Script::Zenkaku) parts << QStringLiteral("(script %1)").arg(int(v.script));
    const QString form = FormCaption(v.form, KindOf(item));
    if (!form.isEmpty()) parts << form;
    if (v.then != TextForm::AsIs) parts << FormCaption(v.then, KindOf(item));
    return parts.join(QStringLiteral(" / "));
}

QString Describe(const QJsonObject& e) {
    if (e.contains(QLatin1String("unknown"))) return QStringLiteral("unknown");
    if (e.value(QLatin1String("id")).toBool()) return QStringLiteral("ID");
    if (e.value(QLatin1String("password")).toBool()) return QStringLiteral("パスワード");
    const QString item = e.value(QLatin1String("item")).toString();
    QStringList parts{item};
    const int at = FillItemNamed(ToCp932(item));
    if (at >= 0 && FillItems().at(std::size_t(at)).scripted)
        parts << e.value(QLatin1String("script")).toString();
    const QString form = e.value(QLatin1String("form")).toString();
    if (!form.isEmpty()) parts << form;
    const QString then = e.value(QLatin1String("then")).toString();
    if (!then.isEmpty()) parts << then;
    return parts.join(QStringLiteral(" / "));
}

QString FieldLabel(const FieldDescriptor& d) {
    if (!d.label.isEmpty()) return d.label;
    if (!d.placeholder.isEmpty()) return u'[' + d.placeholder + u']';
    if (!d.autocomplete.isEmpty()) return d.autocomplete;
    return d.name.isEmpty() ? d.type : d.name;
}

} // namespace

class TestClassifier : public QObject {
    Q_OBJECT

private slots:
    // Each field of each form gets the verdict the fixture expects.
    void forms_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("at");
        const auto& forms = Forms();
        QVERIFY(!forms.empty());
        for (int f = 0; f < int(forms.size()); ++f) {
            const std::vector<FieldDescriptor> fields = Descriptors(forms[std::size_t(f)]);
            for (int k = 0; k < int(fields.size()); ++k)
                QTest::addRow("%s #%d %s", qPrintable(forms[std::size_t(f)].name), k,
                              qPrintable(FieldLabel(fields[std::size_t(k)])))
                    << f << k;
        }
    }
    void forms() {
        QFETCH(int, form);
        QFETCH(int, at);
        const FormCase& c = Forms()[std::size_t(form)];
        const std::vector<FieldDescriptor> fields = Descriptors(c);
        const std::vector<FieldVerdict> verdicts = Classify(fields);
        QCOMPARE(verdicts.size(), fields.size());
        const FieldVerdict& v = verdicts[std::size_t(at)];
        QCOMPARE(v.index, fields[std::size_t(at)].index);

        QJsonObject expected;
        for (const QJsonValue& e : c.expect)
            if (e.toObject().value(QLatin1String("index")).toInt(-1) == fields[std::size_t(at)].index)
                expected = e.toObject();
        QVERIFY2(!expected.isEmpty(), "the fixture expects nothing of this field");
        // A collected form's expectations name their field: the form changed when they differ.
        if (expected.contains(QLatin1String("name")))
            COMPARE_TEXT(fields[std::size_t(at)].name, expected.value(QLatin1String("name")).toString());
        const QString reason =
            v.kind == FieldVerdict::Kind::Unknown ? QStringLiteral(" (") + v.reason + u')' : QString();
        COMPARE_TEXT(Describe(v) + reason, Describe(expected) + reason);
        // An unknown field says why; the fixture may name a word the reason must hold.
        if (v.kind == FieldVerdict::Kind::Unknown) {
            QVERIFY(!v.reason.isEmpty());
            const QJsonValue why = expected.value(QLatin1String("unknown"));
            if (why.isString() && !v.reason.contains(why.toString()))
                COMPARE_TEXT(v.reason, QStringLiteral("…") + why.toString() + QStringLiteral("…"));
        } else {
            COMPARE_TEXT(v.reason, QString());
        }
    }

    // Every item verdict of every form is one the copy menu gives for that item: the
    // conversion is offered for the item's kind, and an item the script switch leaves
    // alone is taken in 全角.
    void verdictsTheCopyMenuGives() {
        for (const FormCase& c : Forms()) {
            for (const FieldVerdict& v : Classify(Descriptors(c))) {
                if (v.kind != FieldVerdict::Kind::Item) continue;
                const QString name = ItemName(v.item);
                const QByteArray where = (c.name + QStringLiteral(" #") + QString::number(v.index) + u' ' + Describe(v)).toUtf8();
                CopyItem item;
                item.kind = KindOf(name);
                item.script = v.script;
                item.text = item.kind == ItemKind::Postal ? QStringLiteral("150-0001")
                            : item.kind == ItemKind::Phone ? QStringLiteral("03-1234-5678")
                                                           : QStringLiteral("山田");
                QVERIFY2(Offers(item, v.form), where.constData());
                if (!FillItems().at(std::size_t(v.item)).scripted)
                    QVERIFY2(v.script == Script::Zenkaku, where.constData());
            }
        }
    }

    // The password only into a password field, the ID only into the field right before
    // one, and no item into a password field, in every form.
    void secretsOnlyWhereTheyGo() {
        for (const FormCase& c : Forms()) {
            const std::vector<FieldDescriptor> fields = Descriptors(c);
            const std::vector<FieldVerdict> verdicts = Classify(fields);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const QByteArray where = (c.name + QStringLiteral(" #") + QString::number(i)).toUtf8();
                const bool password = fields[i].type == QLatin1String("password");
                switch (verdicts[i].kind) {
                case FieldVerdict::Kind::Password:
                    QVERIFY2(password, where.constData());
                    break;
                case FieldVerdict::Kind::Id:
                    QVERIFY2(!password && i + 1 < fields.size() &&
                                 verdicts[i + 1].kind == FieldVerdict::Kind::Password,
                             where.constData());
                    break;
                case FieldVerdict::Kind::Item:
                    QVERIFY2(!password, where.constData());
                    break;
                case FieldVerdict::Kind::Unknown:
                    break;
                }
            }
        }
    }

    // Every key of a descriptor is read; null is an absent key.
    void descriptorKeys() {
        const QByteArray json = R"([{"index": 4, "tag": "select", "type": "select-one",
            "name": "pref", "id": "p1", "autocomplete": "shipping address-level1",
            "inputmode": "text", "pattern": "\\d+", "placeholder": "選択", "maxlength": 9,
            "label": "都道府県", "section": "お届け先",
            "options": [{"value": "13", "text": "東京都"}], "x": 1.5, "y": 2, "w": 30, "h": 4,
            "filled": true, "readonly": true},
            {"index": 5, "tag": "input", "name": null}])";
        QString error;
        const auto fields = FieldsFromJson(QJsonDocument::fromJson(json).array(), error);
        QVERIFY2(fields.has_value(), qPrintable(error));
        QCOMPARE(fields->size(), std::size_t(2));
        const FieldDescriptor& d = fields->front();
        QCOMPARE(d.index, 4);
        COMPARE_TEXT(d.tag, QStringLiteral("select"));
        COMPARE_TEXT(d.type, QStringLiteral("select-one"));
        COMPARE_TEXT(d.name, QStringLiteral("pref"));
        COMPARE_TEXT(d.id, QStringLiteral("p1"));
        COMPARE_TEXT(d.autocomplete, QStringLiteral("shipping address-level1"));
        COMPARE_TEXT(d.inputmode, QStringLiteral("text"));
        COMPARE_TEXT(d.pattern, QStringLiteral("\\d+"));
        COMPARE_TEXT(d.placeholder, QStringLiteral("選択"));
        QCOMPARE(d.maxlength, 9);
        COMPARE_TEXT(d.label, QStringLiteral("都道府県"));
        COMPARE_TEXT(d.section, QStringLiteral("お届け先"));
        QCOMPARE(d.options.size(), std::size_t(1));
        COMPARE_TEXT(d.options[0].value, QStringLiteral("13"));
        COMPARE_TEXT(d.options[0].text, QStringLiteral("東京都"));
        QCOMPARE(d.x, 1.5);
        QCOMPARE(d.y, 2.0);
        QCOMPARE(d.w, 30.0);
        QCOMPARE(d.h, 4.0);
        QVERIFY(d.filled);
        QVERIFY(d.readonly);
        const FieldDescriptor& bare = fields->back();
        QCOMPARE(bare.maxlength, -1);
        QVERIFY(bare.name.isEmpty() && !bare.filled && !bare.readonly && bare.options.empty());
    }

    // A descriptor that cannot be read fails the whole array, naming the entry and the key.
    void descriptorFaults_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        const QByteArray ok = R"({"index": 0, "tag": "input"})";
        QTest::addRow("not an object") << "[" + ok + R"(, "text"])"
                                       << QStringLiteral("fields[1] がオブジェクトではありません");
        QTest::addRow("no index") << QByteArray(R"([{"tag": "input"}])")
                                  << QStringLiteral("fields[0] の index がありません");
        QTest::addRow("no tag") << "[" + ok + R"(, {"index": 1}])"
                                << QStringLiteral("fields[1] の tag がありません");
        QTest::addRow("index not whole") << QByteArray(R"([{"index": 1.5, "tag": "input"}])")
                                         << QStringLiteral("fields[0] の index が 0 以上の整数ではありません");
        QTest::addRow("index negative") << QByteArray(R"([{"index": -1, "tag": "input"}])")
                                        << QStringLiteral("fields[0] の index が 0 以上の整数ではありません");
        QTest::addRow("index twice") << "[" + ok + "," + ok + "]"
                                     << QStringLiteral("fields[1] の index 0 が二度目です");
        QTest::addRow("tag not text") << QByteArray(R"([{"index": 0, "tag": 3}])")
                                      << QStringLiteral("fields[0] の tag が文字列ではありません");
        QTest::addRow("maxlength below -1")
            << QByteArray(R"([{"index": 0, "tag": "input", "maxlength": -2}])")
            << QStringLiteral("fields[0] の maxlength が -1 以上の整数ではありません");
        QTest::addRow("box not a number")
            << QByteArray(R"([{"index": 0, "tag": "input", "x": "10px"}])")
            << QStringLiteral("fields[0] の x が数ではありません");
        QTest::addRow("filled not a flag")
            << QByteArray(R"([{"index": 0, "tag": "input", "filled": 1}])")
            << QStringLiteral("fields[0] の filled が true か false ではありません");
        QTest::addRow("options not a list")
            << QByteArray(R"([{"index": 0, "tag": "select", "options": {}}])")
            << QStringLiteral("fields[0] の options が配列ではありません");
        QTest::addRow("option without text")
            << QByteArray(R"([{"index": 0, "tag": "select", "options": [{"value": "1"}]}])")
            << QStringLiteral("fields[0] の options の要素に文字列の value と text がありません");
    }
    void descriptorFaults() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        QVERIFY(doc.isArray());
        QString got;
        QVERIFY(!FieldsFromJson(doc.array(), got).has_value());
        COMPARE_TEXT(got, error);
    }
};

QTEST_GUILESS_MAIN(TestClassifier)
#include "tst_classifier.moc"
