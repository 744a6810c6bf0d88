#pragma once
// The host's side of the conversation with the extension: one request in, its reply out
// (docs/BROWSER.md, Messages). Each fill reads the profile afresh, by the same location
// rule as Mizuka, and the password file only when a secret is asked for; neither is
// written. The site's ID and password go only to a page of that site, only when the user
// started the fill, the password only into a password field and the ID only into the
// field right before it. Nothing here logs.

#include <functional>
#include <optional>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "browser/FieldDescriptor.h"
#include "core/ProfileLocation.h"

namespace mizuka {

class THostSession {
public:
    // What reads the descriptors and says what belongs in each: FieldsFromJson and
    // Classify, unless a test gives its own.
    struct Rules {
        std::function<std::optional<std::vector<FieldDescriptor>>(const QJsonArray&, QString&)> fields;
        std::function<std::vector<FieldVerdict>(const std::vector<FieldDescriptor>&)> classify;
    };
    static Rules DefaultRules();

    struct Events {
        std::function<void()> present;                       // the extension is connected
        std::function<void(const QString& id, bool taken)> started; // the answer to a start
    };

    THostSession(ProfileLocation where, Rules rules, Events events = {});

    // The reply to one message; nothing for an answer of the extension's own (started).
    std::optional<QJsonObject> Answer(const QJsonObject& message);

    // {"type": "error", "id": id, "message": message}.
    static QJsonObject Error(const QJsonValue& id, const QString& message);

private:
    QJsonObject Fill(const QJsonObject& request);
    QJsonObject Menu(const QJsonObject& request);

    ProfileLocation where_;
    Rules rules_;
    Events events_;
};

} // namespace mizuka
