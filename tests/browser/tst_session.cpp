// The session's replies: the secrets' rules as a table (which field gets the ID and the
// password, for which page, when), the items' values into text fields and selects, and
// what a malformed request gets. The descriptors' verdicts are the test's own (a fake
// classifier reads each field's name as its verdict), so that only the session is tested.

#include <algorithm>

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "browser/HostSession.h"
#include "browser/StartRelay.h"
#include "core/CodePage.h"
#include "text/CopyItems.h"
#include "TestFiles.h"

using namespace mizuka;

namespace {

// A field whose name is its verdict: "id", "password", "item:<item>:<script>:<form>", or
// anything else for unknown.
QJsonObject Field(int index, const char* type, const QString& verdict, bool readonly = false) {
    const bool select = QLatin1String(type) == QLatin1String("select");
    return {{"index", index},
            {"tag", select ? "select" : "input"},
            {"type", select ? "" : type},
            {"name", verdict},
            {"readonly", readonly}};
}

QString Item(int item, Script script = Script::Zenkaku, TextForm form = TextForm::AsIs) {
    return QStringLiteral("item:%1:%2:%3").arg(item).arg(int(script)).arg(int(form));
}

THostSession::Rules FakeRules() {
    THostSession::Rules rules;
    rules.fields = [](const QJsonArray& fields, QString& error) -> std::optional<std::vector<FieldDescriptor>> {
        std::vector<FieldDescriptor> out;
        for (const QJsonValue& v : fields) {
            if (!v.isObject()) {
                error = QStringLiteral("fake: not an object");
                return std::nullopt;
            }
            const QJsonObject o = v.toObject();
            FieldDescriptor d;
            d.index = o.value("index").toInt();
            d.tag = o.value("tag").toString();
            d.type = o.value("type").toString();
            d.name = o.value("name").toString();
            d.readonly = o.value("readonly").toBool();
            for (const QJsonValue& option : o.value("options").toArray())
                d.options.push_back({option["value"].toString(), option["text"].toString()});
            out.push_back(d);
        }
        return out;
    };
    rules.classify = [](const std::vector<FieldDescriptor>& fields) {
        std::vector<FieldVerdict> out;
        for (const FieldDescriptor& d : fields) {
            FieldVerdict v;
            v.index = d.index;
            const QStringList parts = d.name.split(u':');
            if (d.name == u"id") {
                v.kind = FieldVerdict::Kind::Id;
            } else if (d.name == u"password") {
                v.kind = FieldVerdict::Kind::Password;
            } else if (parts.size() == 4 && parts[0] == u"item") {
                v.kind = FieldVerdict::Kind::Item;
                v.item = parts[1].toInt();
                v.script = Script(parts[2].toInt());
                v.form = TextForm(parts[3].toInt());
            } else {
                v.reason = QStringLiteral("見出しがわかりません");
            }
            out.push_back(v);
        }
        return out;
    };
    return rules;
}

const char* const ProfileText =
    "[全角]\r\nPostn=150-0001\r\nTodou=東京都\r\nKushi=渋谷区\r\nMachi=神宮前1-2-3\r\n"
    "Mansh=\r\nSeinm=山田\r\nNamem=太郎\r\n"
    "[ふりがな]\r\nSeinm=やまだ\r\nNamem=たろう\r\n"
    "[連絡]\r\nTelpo=03-1234-5678\r\nPfile=pw.dat\r\n";

const char* const PassText =
    "[login.example.test]\r\nid=taro\r\npd=s3cret\r\n"
    "[plain]\r\nother=http://plain.example.test/\r\nid=p-id\r\npd=p-pd\r\n"
    "[nopd]\r\nother=https://nopd.example.test/\r\nid=who\r\n";

// Each field's outcome in a reply: its value or option, else "<reason>".
QMap<int, QString> Outcomes(const QJsonObject& reply) {
    QMap<int, QString> out;
    for (const QJsonValue& f : reply["fields"].toArray()) {
        const QJsonObject o = f.toObject();
        out[o["index"].toInt()] = o.contains("option") ? "option " + o["option"].toString()
                                                        : o["value"].toString();
    }
    for (const QJsonValue& f : reply["left"].toArray())
        out[f["index"].toInt()] = '<' + f["reason"].toString() + '>';
    return out;
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    ProfileLocation where_;

    QJsonObject Ask(const QJsonObject& request, THostSession::Events events = {}) {
        THostSession session(where_, FakeRules(), std::move(events));
        const std::optional<QJsonObject> reply = session.Answer(request);
        return reply.value_or(QJsonObject{{"type", "(none)"}});
    }

    QJsonObject FillOf(const QString& url, bool user, const QJsonArray& fields) {
        return Ask({{"type", "fill"}, {"id", 2}, {"url", url}, {"user", user}, {"fields", fields}});
    }

private slots:
    void initTestCase() {
        where_.file = NativePath(dir_.filePath("mizuka.INI").toStdString());
        where_.folder = NativePath(dir_.path().toStdString() + "/");
        QVERIFY(testsupport::WriteFile(where_.file.bytes, Cp932Literal(ProfileText)));
        QVERIFY(testsupport::WriteFile(dir_.filePath("pw.dat").toStdString(), Cp932Literal(PassText)));
    }

    void secrets_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QJsonArray>("fields");
        QTest::addColumn<QStringList>("outcomes"); // by index
        QTest::addColumn<QString>("site");
        const QString https = QStringLiteral("https://login.example.test/signin");
        const QJsonArray login{Field(0, "text", "id"), Field(1, "password", "password")};
        QTest::newRow("a login on the site's host")
            << https << true << login << QStringList{"taro", "s3cret"} << "matched";
        QTest::newRow("not started by the user")
            << https << false << login << QStringList{"<unknown>", "<unknown>"} << "none";
        QTest::newRow("a look-alike host")
            << "https://login-example.test/" << true << login
            << QStringList{"<no-match>", "<no-match>"} << "no-match";
        QTest::newRow("over http for an https site")
            << "http://login.example.test/" << true << login
            << QStringList{"<not-secure>", "<not-secure>"} << "no-match";
        QTest::newRow("over http for an http site")
            << "http://plain.example.test/" << true << login << QStringList{"p-id", "p-pd"} << "matched";
        QTest::newRow("the password asked of a text field")
            << https << true << QJsonArray{Field(0, "text", "id"), Field(1, "text", "password")}
            << QStringList{"<unknown>", "<unknown>"} << "none";
        QTest::newRow("a bank's three fields")
            << https << true
            << QJsonArray{Field(0, "text", "id"), Field(1, "text", "id"), Field(2, "password", "password")}
            << QStringList{"<unknown>", "taro", "s3cret"} << "matched";
        QTest::newRow("the ID not right before the password")
            << https << true
            << QJsonArray{Field(0, "email", "id"), Field(1, "tel", Item(copyitem::Tel)),
                          Field(2, "password", "password")}
            << QStringList{"<unknown>", "03-1234-5678", "s3cret"} << "matched";
        QTest::newRow("two password fields")
            << https << true
            << QJsonArray{Field(0, "text", "id"), Field(1, "password", "password"),
                          Field(2, "password", "password")}
            << QStringList{"taro", "s3cret", "<unknown>"} << "matched";
        QTest::newRow("the ID asked of a password field")
            << https << true << QJsonArray{Field(0, "password", "id"), Field(1, "password", "password")}
            << QStringList{"<unknown>", "s3cret"} << "matched";
        QTest::newRow("a read-only password field")
            << https << true << QJsonArray{Field(0, "text", "id"), Field(1, "password", "password", true)}
            << QStringList{"<unknown>", ""} << "none";
        QTest::newRow("a site without a password")
            << "https://nopd.example.test/" << true << login << QStringList{"who", "<no-data>"}
            << "matched";
        QTest::newRow("an item beside a login")
            << https << false << QJsonArray{Field(0, "text", Item(copyitem::Family))}
            << QStringList{"山田"} << "none";
    }
    void secrets() {
        QFETCH(QString, url);
        QFETCH(bool, user);
        QFETCH(QJsonArray, fields);
        QFETCH(QStringList, outcomes);
        QFETCH(QString, site);
        const QJsonObject reply = FillOf(url, user, fields);
        QCOMPARE(reply["type"].toString(), QStringLiteral("fill"));
        QCOMPARE(reply["id"].toInt(), 2);
        const QMap<int, QString> got = Outcomes(reply);
        for (int i = 0; i < outcomes.size(); ++i)
            QCOMPARE(got.value(i), outcomes[i]);
        QCOMPARE(reply["site"].toString(), site);
        // Whatever is left says why in the panel's words, and never holds the secret.
        for (const QJsonValue& left : reply["left"].toArray()) {
            const QString message = left["message"].toString();
            QVERIFY(!message.isEmpty());
            QVERIFY(!message.contains("s3cret") && !message.contains("taro"));
        }
    }

    void items_data() {
        QTest::addColumn<QJsonObject>("field");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a postal code's first part")
            << Field(0, "text", Item(copyitem::Postal, Script::Zenkaku, TextForm::FirstPart)) << "150"
            << "〒 前3桁";
        QTest::newRow("a name with a blank")
            << Field(0, "text", Item(copyitem::FullName, Script::Zenkaku, TextForm::Spaced))
            << "山田\u3000太郎" << "名前 スペース区切り";
        QTest::newRow("the furigana in katakana")
            << Field(0, "text", Item(copyitem::Family, Script::Furigana, TextForm::Katakana)) << "ヤマダ"
            << "氏 振り 全角カタカナ";
        QTest::newRow("an empty item") << Field(0, "text", Item(copyitem::Manson)) << "<no-data>" << "";
        QTest::newRow("an item the file lacks") << Field(0, "text", Item(copyitem::Company))
                                                << "<no-data>" << "";
        QTest::newRow("no rule") << Field(0, "text", "?") << "<unknown>" << "";
        QJsonObject pref = Field(0, "select", Item(copyitem::Todoufu));
        pref["options"] = QJsonArray{QJsonObject{{"value", ""}, {"text", "選択してください"}},
                                     QJsonObject{{"value", "12"}, {"text", "千葉"}},
                                     QJsonObject{{"value", "13"}, {"text", "東京"}}};
        QTest::newRow("a prefecture's select") << pref << "option 13" << "都道府県";
        QJsonObject noPref = pref;
        noPref["options"] = QJsonArray{QJsonObject{{"value", "27"}, {"text", "大阪府"}}};
        QTest::newRow("a select without the option") << noPref << "<no-option>" << "";
    }
    void items() {
        QFETCH(QJsonObject, field);
        QFETCH(QString, outcome);
        QFETCH(QString, caption);
        const QJsonObject reply = FillOf("https://shop.example.test/", true, {field});
        QCOMPARE(Outcomes(reply).value(0), outcome);
        if (!caption.isEmpty()) QCOMPARE(reply["fields"][0]["caption"].toString(), caption);
        QCOMPARE(reply["site"].toString(), QStringLiteral("none"));
    }

    void malformed_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("message");
        QTest::newRow("no type") << QJsonObject{{"id", 1}} << "type";
        QTest::newRow("an unknown type") << QJsonObject{{"type", "steal"}, {"id", 1}} << "steal";
        QTest::newRow("no id") << QJsonObject{{"type", "hello"}} << "id";
        QTest::newRow("an id that is an object")
            << QJsonObject{{"type", "hello"}, {"id", QJsonObject{}}} << "id";
        QTest::newRow("a fill without fields")
            << QJsonObject{{"type", "fill"}, {"id", 1}, {"url", "https://a.test/"}} << "fields";
        QTest::newRow("a fill whose fields are no array")
            << QJsonObject{{"type", "fill"}, {"id", 1}, {"url", "https://a.test/"}, {"fields", 3}}
            << "fields";
        QTest::newRow("a fill whose user is no boolean")
            << QJsonObject{{"type", "fill"}, {"id", 1}, {"url", "https://a.test/"}, {"user", "yes"},
                           {"fields", QJsonArray{}}}
            << "fields";
        QTest::newRow("a field that is no object")
            << QJsonObject{{"type", "fill"}, {"id", 1}, {"url", "https://a.test/"},
                           {"fields", QJsonArray{1}}}
            << "fake";
        QTest::newRow("a menu without a field")
            << QJsonObject{{"type", "menu"}, {"id", 1}, {"url", "https://a.test/"}} << "field";
        QTest::newRow("started without taken") << QJsonObject{{"type", "started"}, {"id", "s1"}} << "taken";
    }
    void malformed() {
        QFETCH(QJsonObject, request);
        QFETCH(QString, message);
        bool present = false;
        const QJsonObject reply = Ask(request, {[&] { present = true; }, {}});
        QCOMPARE(reply["type"].toString(), QStringLiteral("error"));
        QVERIFY2(reply["message"].toString().contains(message), reply["message"].toString().toUtf8());
        QVERIFY(!present);
    }

    void helloPresentAndStarted() {
        QCOMPARE(Ask({{"type", "hello"}, {"id", 1}})["version"].toString(), QStringLiteral(MIZUKA_VERSION));
        int present = 0;
        QJsonObject reply = Ask({{"type", "present"}, {"id", "p"}}, {[&] { ++present; }, {}});
        QCOMPARE(reply, (QJsonObject{{"type", "present"}, {"id", "p"}}));
        QCOMPARE(present, 1);
        QString startedId;
        bool taken = false;
        reply = Ask({{"type", "started"}, {"id", "s4"}, {"taken", true}},
                    {{}, [&](const QString& id, bool t) { startedId = id, taken = t; }});
        QCOMPARE(reply["type"].toString(), QStringLiteral("(none)")); // an answer gets none
        QCOMPARE(startedId, QStringLiteral("s4"));
        QVERIFY(taken);
    }

    void menuListsTheBestItemFirstAndNoSecret() {
        const QJsonObject reply =
            Ask({{"type", "menu"}, {"id", 3}, {"url", "https://login.example.test/"},
                 {"field", Field(0, "text", Item(copyitem::Postal, Script::Zenkaku, TextForm::Digits))}});
        const QJsonArray entries = reply["entries"].toArray();
        QVERIFY(entries.size() > 5);
        QCOMPARE(entries[0]["caption"].toString(), QStringLiteral("〒"));
        int best = 0;
        for (const QJsonValue& e : entries) {
            if (e["best"].toBool()) {
                ++best;
                QCOMPARE(e["value"].toString(), QStringLiteral("1500001"));
            }
            QVERIFY(e["value"].toString() != u"s3cret");
        }
        QCOMPARE(best, 1);
        // Every other item as it is: the family name among them.
        QVERIFY(std::any_of(entries.begin(), entries.end(),
                            [](const QJsonValue& e) { return e["value"].toString() == u"山田"; }));
    }

    void aProfileThatCannotBeReadIsAnError() {
        QTemporaryDir dir;
        ProfileLocation where;
        // A folder where the file should be: unreadable for root too.
        QVERIFY(QDir(dir.path()).mkdir("mizuka.INI"));
        where.file = NativePath(dir.filePath("mizuka.INI").toStdString());
        where.folder = NativePath(dir.path().toStdString() + "/");
        THostSession session(where, FakeRules());
        const std::optional<QJsonObject> reply = session.Answer(
            {{"type", "fill"}, {"id", 9}, {"url", "https://a.test/"}, {"fields", QJsonArray{Field(0, "text", Item(0))}}});
        QVERIFY(reply);
        QCOMPARE((*reply)["type"].toString(), QStringLiteral("error"));
        QCOMPARE((*reply)["id"].toInt(), 9);
        QCOMPARE((*reply)["message"].toString(),
                 dir.filePath("mizuka.INI") + QStringLiteral(" を読めません（ファイルでないか、読む権限がありません）."));
    }

    void aMissingProfileLeavesEveryItemEmpty() {
        QTemporaryDir dir;
        ProfileLocation where;
        where.file = NativePath(dir.filePath("mizuka.INI").toStdString());
        where.folder = NativePath(dir.path().toStdString() + "/");
        THostSession session(where, FakeRules());
        const std::optional<QJsonObject> reply = session.Answer(
            {{"type", "fill"}, {"id", 1}, {"url", "https://a.test/"},
             {"fields", QJsonArray{Field(0, "text", Item(copyitem::Postal))}}});
        // Not the placeholder 郵便番号: no value of the owner's.
        QCOMPARE(Outcomes(*reply).value(0), QStringLiteral("<no-data>"));
    }

    void aStartIsAnsweredOnceByTheExtensionOrTheClock() {
        QList<QJsonObject> sent;
        TStartRelay relay([&](const QJsonObject& m) { sent.append(m); }, std::chrono::milliseconds(20));
        QList<bool> answers;
        relay.Start([&](bool taken) { answers.append(taken); });
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0], (QJsonObject{{"type", "start"}, {"id", "s1"}}));
        relay.Started("s1", true);
        relay.Started("s1", false); // a second answer changes nothing
        QCOMPARE(answers, QList<bool>{true});
        relay.Start([&](bool taken) { answers.append(taken); });
        QTRY_COMPARE(answers, (QList<bool>{true, false}));
        relay.Started("s2", true); // too late
        QCOMPARE(answers.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSession)

#include "tst_session.moc"
