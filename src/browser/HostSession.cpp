#include "browser/HostSession.h"

#include <limits>

#include <QUrl>

#include "browser/FieldClassifier.h"
#include "browser/ProfileItems.h"
#include "browser/SiteMatch.h"
#include "core/CodePage.h"
#include "core/Exception.h"
#include "core/FileBytes.h"
#include "core/PassFile.h"
#include "core/Profile.h"
#include "text/CodePageQString.h"
#include "text/CopyItems.h"

namespace mizuka {

namespace {

const QString Version = QStringLiteral(MIZUKA_VERSION);

// An exception as Mizuka's error box words it: the path as the file system names it, the
// text, and a closing full stop.
QString MessageOf(const Exception& e) {
    QString message = FromNativePath(e.FilePath()) + FromCp932(e.Text());
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) message += QLatin1Char('.');
    return message;
}

struct LoadedProfile {
    Profile profile;
    ProfileFile file;
};

// The profile as Mizuka loads it. A missing file is no error (every item is then empty);
// one that is there and cannot be read is.
std::optional<LoadedProfile> ReadProfile(const ProfileLocation& where, QString& error) {
    // Only opened here, to tell a missing file from an unreadable one; LoadProfile reads it.
    TPieceReader probe(1, std::numeric_limits<long long>::max());
    if (probe.Open(where.file) == ReadStatus::Unreadable) {
        error = MessageOf(Exception::AboutFile(
            where.file, Cp932Literal(" を読めません（ファイルでないか、読む権限がありません）")));
        return std::nullopt;
    }
    LoadedProfile loaded;
    loaded.profile = LoadProfile(where, &loaded.file);
    return loaded;
}

QJsonObject Left(int index, const char* reason, const QString& message) {
    return {{"index", index}, {"reason", QLatin1String(reason)}, {"message", message}};
}

bool IsPasswordField(const FieldDescriptor& d) {
    return d.tag == u"input" && d.type == u"password";
}

// A field that can take an ID: a one-line input that shows what it holds.
bool TakesText(const FieldDescriptor& d) {
    return d.tag == u"input" && (d.type.isEmpty() || d.type == u"text" || d.type == u"email" ||
                                 d.type == u"tel" || d.type == u"number");
}

QString UnknownMessage(const FieldVerdict& v) {
    return v.reason.isEmpty() ? QStringLiteral("この欄に入れる項目がわかりません") : v.reason;
}

// The value of an item for a field, or why there is none.
struct ItemValue {
    QJsonObject filled; // {"value"} or {"option"}, with "caption"
    QJsonObject left;
};

ItemValue ValueFor(const TProfileItems& items, const FieldDescriptor& d, const FieldVerdict& v) {
    ItemValue out;
    QString caption = TProfileItems::Caption(v.item, v.script, v.form);
    QString value = items.Value(v.item, v.script, v.form);
    if (v.then != TextForm::AsIs) {
        caption += u'・' + FormName(v.then, CopyItemTable[v.item].kind);
        value = ToForm(value, v.then);
    }
    if (value.isEmpty()) {
        out.left = Left(d.index, "no-data", QStringLiteral("データ設定の「%1」が空です").arg(caption));
        return out;
    }
    if (d.tag == u"select") {
        const std::optional<FieldOption> option = OptionFor(d.options, value, v.item);
        if (!option) {
            out.left = Left(d.index, "no-option",
                            QStringLiteral("「%1」に当たる選択肢がありません").arg(value));
            return out;
        }
        out.filled = {{"index", d.index}, {"option", option->value}, {"caption", caption}};
        return out;
    }
    out.filled = {{"index", d.index}, {"value", value}, {"caption", caption}};
    return out;
}

const QString NoMatchMessage =
    QStringLiteral("このページはパスワードファイルのどのサイトにも当たりません");

QJsonValue IdOf(const QJsonObject& message) {
    return message.value(QLatin1String("id"));
}

bool HasId(const QJsonObject& message) {
    const QJsonValue id = IdOf(message);
    return id.isDouble() || id.isString();
}

} // namespace

THostSession::Rules THostSession::DefaultRules() {
    return {FieldsFromJson, Classify};
}

THostSession::THostSession(ProfileLocation where, Rules rules, Events events)
    : where_(std::move(where)), rules_(std::move(rules)), events_(std::move(events)) {}

QJsonObject THostSession::Error(const QJsonValue& id, const QString& message) {
    return {{"type", "error"}, {"id", id}, {"message", message}};
}

std::optional<QJsonObject> THostSession::Answer(const QJsonObject& message) {
    const QString type = message.value(QLatin1String("type")).toString();
    const QJsonValue id = IdOf(message);
    if (!HasId(message)) return Error(id, QStringLiteral("メッセージに id がありません"));
    if (type == u"started") {
        const QJsonValue taken = message.value(QLatin1String("taken"));
        if (!id.isString() || !taken.isBool())
            return Error(id, QStringLiteral("started に id か taken がありません"));
        if (events_.started) events_.started(id.toString(), taken.toBool());
        return std::nullopt;
    }
    if (type == u"hello") return QJsonObject{{"type", "hello"}, {"id", id}, {"version", Version}};
    if (type == u"fill") return Fill(message);
    if (type == u"menu") return Menu(message);
    if (type == u"present") {
        if (events_.present) events_.present();
        return QJsonObject{{"type", "present"}, {"id", id}};
    }
    return Error(id, type.isEmpty() ? QStringLiteral("メッセージに type がありません")
                                    : QStringLiteral("知らない種類のメッセージです: %1").arg(type));
}

QJsonObject THostSession::Fill(const QJsonObject& request) {
    const QJsonValue id = IdOf(request);
    const QJsonValue url = request.value(QLatin1String("url"));
    const QJsonValue fieldsJson = request.value(QLatin1String("fields"));
    const QJsonValue user = request.value(QLatin1String("user"));
    if (!url.isString() || !fieldsJson.isArray() || !(user.isUndefined() || user.isBool()))
        return Error(id, QStringLiteral("fill に url か fields がありません"));
    QString error;
    const auto fields = rules_.fields(fieldsJson.toArray(), error);
    if (!fields) return Error(id, error);
    const std::vector<FieldVerdict> verdicts = rules_.classify(*fields);
    if (verdicts.size() != fields->size())
        return Error(id, QStringLiteral("欄の判定の数が欄の数と合いません"));
    const std::optional<LoadedProfile> loaded = ReadProfile(where_, error);
    if (!loaded) return Error(id, error);
    const TProfileItems items(loaded->profile, loaded->file);

    // The password goes into the first password field asked for; the ID into the field
    // right before that one, and nowhere else.
    const bool byUser = user.toBool();
    int passwordAt = -1;
    bool secretsAsked = false;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const FieldVerdict::Kind k = verdicts[i].kind;
        secretsAsked = secretsAsked || k == FieldVerdict::Kind::Id || k == FieldVerdict::Kind::Password;
        if (passwordAt < 0 && k == FieldVerdict::Kind::Password && IsPasswordField((*fields)[i]) &&
            !(*fields)[i].readonly)
            passwordAt = int(i);
    }
    std::optional<SiteMatchResult> site;
    if (secretsAsked && byUser && passwordAt >= 0)
        site = FindSiteFor(QUrl(url.toString()), loaded->profile.FContact.Pfile, where_.folder);
    const bool matched = site && site->verdict == SiteVerdict::Matched;

    QJsonArray filled, left;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const FieldDescriptor& d = (*fields)[i];
        const FieldVerdict& v = verdicts[i];
        if (d.readonly) continue; // never set; it was sent for its group
        switch (v.kind) {
        case FieldVerdict::Kind::Unknown:
            left.append(Left(d.index, "unknown", UnknownMessage(v)));
            break;
        case FieldVerdict::Kind::Item: {
            if (v.item < 0 || v.item >= FillItemCount) {
                left.append(Left(d.index, "unknown", UnknownMessage(v)));
                break;
            }
            const ItemValue value = ValueFor(items, d, v);
            if (!value.filled.isEmpty()) filled.append(value.filled);
            if (!value.left.isEmpty()) left.append(value.left);
            break;
        }
        case FieldVerdict::Kind::Id:
        case FieldVerdict::Kind::Password: {
            const bool password = v.kind == FieldVerdict::Kind::Password;
            const QString caption = password ? QStringLiteral("パスワード") : QStringLiteral("ID");
            if (!byUser) {
                left.append(Left(d.index, "unknown",
                                 QStringLiteral("ID とパスワードは、自分で入力を始めたときにだけ入れます")));
                break;
            }
            const bool place = password ? int(i) == passwordAt
                                        : int(i) + 1 == passwordAt && TakesText(d);
            if (!place) {
                left.append(Left(d.index, "unknown",
                                 password ? QStringLiteral("パスワードは、ページの最初のパスワード欄にだけ入れます")
                                          : QStringLiteral("ID は、パスワード欄のすぐ前の欄にだけ入れます")));
                break;
            }
            if (site->tooLarge) {
                left.append(Left(d.index, "no-match", MessageOf(PassFileTooLarge(site->filePath))));
                break;
            }
            if (site->verdict == SiteVerdict::NotSecure) {
                left.append(Left(d.index, "not-secure",
                                 QStringLiteral("https のサイトの %1 は、http のページには入れません").arg(caption)));
                break;
            }
            if (!matched) {
                left.append(Left(d.index, "no-match", NoMatchMessage));
                break;
            }
            const std::string& secret = password ? site->section.pd : site->section.id;
            if (secret.empty()) {
                left.append(Left(d.index, "no-data",
                                 QStringLiteral("パスワードファイルのこのサイトに %1 がありません").arg(caption)));
                break;
            }
            filled.append(QJsonObject{{"index", d.index},
                                      {"value", FromText(secret, site->encoding)},
                                      {"caption", caption}});
            break;
        }
        }
    }
    const QString siteWord = !site ? QStringLiteral("none") : matched ? QStringLiteral("matched")
                                                                      : QStringLiteral("no-match");
    return {{"type", "fill"}, {"id", id}, {"fields", filled}, {"left", left}, {"site", siteWord}};
}

QJsonObject THostSession::Menu(const QJsonObject& request) {
    const QJsonValue id = IdOf(request);
    const QJsonValue field = request.value(QLatin1String("field"));
    if (!request.value(QLatin1String("url")).isString() || !field.isObject())
        return Error(id, QStringLiteral("menu に url か field がありません"));
    QString error;
    const auto fields = rules_.fields(QJsonArray{field}, error);
    if (!fields) return Error(id, error);
    if (fields->size() != 1) return Error(id, QStringLiteral("menu の field は一つです"));
    const std::vector<FieldVerdict> verdicts = rules_.classify(*fields);
    const std::optional<LoadedProfile> loaded = ReadProfile(where_, error);
    if (!loaded) return Error(id, error);
    const TProfileItems items(loaded->profile, loaded->file);
    const FieldDescriptor& d = fields->front();
    const FieldVerdict* best =
        verdicts.size() == 1 && verdicts[0].kind == FieldVerdict::Kind::Item &&
                verdicts[0].item >= 0 && verdicts[0].item < FillItemCount
            ? &verdicts[0]
            : nullptr;

    // The menu never holds a secret: it cannot tell which field is right before which.
    QJsonArray entries;
    const auto add = [&](int item, Script script, TextForm form, bool isBest) {
        const QString value = items.Value(item, script, form);
        if (value.isEmpty()) return;
        QJsonObject entry{{"caption", TProfileItems::Caption(item, script, form)}, {"value", value}};
        if (d.tag == u"select") {
            const std::optional<FieldOption> option = OptionFor(d.options, value, item);
            if (!option) return;
            entry.insert(QLatin1String("option"), option->value);
        }
        if (isBest) entry.insert(QLatin1String("best"), true);
        entries.append(entry);
    };
    // The classifier's item first, in every form the copy menu gives it; then every item
    // as it is, in each of its scripts.
    if (best) {
        const CopyItem item = items.Item(best->item, best->script);
        add(best->item, best->script, TextForm::AsIs, best->form == TextForm::AsIs);
        for (const CopyFormRow& entry : CopyFormTable)
            if (MenuShows(entry, item))
                add(best->item, best->script, entry.form, best->form == entry.form);
    }
    for (int item = 0; item < FillItemCount; ++item) {
        const int scripts = FillItems()[std::size_t(item)].scripted ? 3 : 1;
        for (int s = 1; s <= scripts; ++s)
            if (!(best && best->item == item && int(best->script) == s))
                add(item, Script(s), TextForm::AsIs, false);
    }
    return {{"type", "menu"}, {"id", id}, {"entries", entries}};
}

} // namespace mizuka
