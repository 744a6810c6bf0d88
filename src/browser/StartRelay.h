#pragma once
// A fill Mizuka hands over, passed to the extension and its answer passed back: the host
// sends {"type": "start", "id": "s1"}, the extension answers {"type": "started", "id": "s1",
// "taken": …}. An extension that does not answer in time has not taken it, so that Mizuka
// fills by pasting instead of waiting.

#include <chrono>
#include <functional>
#include <map>

#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;

namespace mizuka {

class TStartRelay : public QObject {
    Q_OBJECT

public:
    using Send = std::function<void(const QJsonObject& message)>;
    TStartRelay(Send send, std::chrono::milliseconds timeout, QObject* parent = nullptr);
    ~TStartRelay() override;

    // Asks the extension to fill; `answer` is called once, with its answer or false.
    void Start(std::function<void(bool taken)> answer);
    // The extension's answer; one for no start that is waiting (too late) is dropped.
    void Started(const QString& id, bool taken);

private:
    struct Waiting {
        std::function<void(bool)> answer;
        QTimer* timer;
    };
    void Finish(const QString& id, bool taken);

    Send send_;
    std::chrono::milliseconds timeout_;
    std::map<QString, Waiting> waiting_;
    int next_ = 0;
};

} // namespace mizuka
