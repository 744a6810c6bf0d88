#include "browser/StartRelay.h"

#include <QTimer>

namespace mizuka {

TStartRelay::TStartRelay(Send send, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), send_(std::move(send)), timeout_(timeout) {}

TStartRelay::~TStartRelay() {
    // Whoever waits still gets an answer: the host is going, nothing was taken.
    auto waiting = std::move(waiting_);
    for (auto& [id, w] : waiting) w.answer(false);
}

void TStartRelay::Start(std::function<void(bool taken)> answer) {
    const QString id = QStringLiteral("s%1").arg(++next_);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { Finish(id, false); });
    waiting_.emplace(id, Waiting{std::move(answer), timer});
    timer->start(timeout_);
    send_(QJsonObject{{"type", "start"}, {"id", id}});
}

void TStartRelay::Started(const QString& id, bool taken) {
    Finish(id, taken);
}

void TStartRelay::Finish(const QString& id, bool taken) {
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    Waiting w = std::move(it->second);
    waiting_.erase(it);
    w.timer->deleteLater();
    w.answer(taken);
}

} // namespace mizuka
