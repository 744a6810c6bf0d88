#include "instance/BrowserLinks.h"

#include <algorithm>

#include <QEventLoop>
#include <QTimer>

#include "instance/InstanceFrames.h"
#include "instance/LinkSocket.h"

namespace mizuka {

TBrowserLinks::TBrowserLinks(QObject* parent) : QObject(parent) {}

TBrowserLinks::~TBrowserLinks() = default;

void TBrowserLinks::Adopt(int fd, QByteArray buffered) {
    auto link = std::make_unique<TLinkSocket>(fd, std::move(buffered));
    TLinkSocket* raw = link.get();
    raw->Received = [this, raw](const QByteArray& payload) { Received(raw, payload); };
    raw->Closed = [this, raw] { Drop(raw); };
    if (!raw->Send(EncodeReply(InstanceReply{0, {}}))) return; // Closed drops it
    links_.push_back(std::move(link));
    emit CountChanged(Count());
}

void TBrowserLinks::Drop(TLinkSocket* link) {
    const auto it = std::find_if(links_.begin(), links_.end(),
                                 [link](const auto& l) { return l.get() == link; });
    if (it == links_.end()) return;
    // Not while its own code runs: it goes once the event loop has it again.
    it->release()->deleteLater();
    links_.erase(it);
    NotWaitingFor(link);
    emit CountChanged(Count());
}

void TBrowserLinks::NotWaitingFor(const TLinkSocket* link) {
    std::vector<QString> failed;
    for (auto& [id, pending] : pending_) {
        auto& asked = pending.asked;
        asked.erase(std::remove(asked.begin(), asked.end(), link), asked.end());
        if (asked.empty()) failed.push_back(id);
    }
    for (const QString& id : failed)
        Answer(id, false);
}

void TBrowserLinks::Received(TLinkSocket* link, const QByteArray& payload) {
    const auto message = DecodeRequest(payload);
    if (!message || message->name != QLatin1String(kBrowserStarted) || message->arguments.size() != 2) {
        // Not this side's protocol: a host of another version, or not a host at all.
        link->Shut();
        Drop(link);
        return;
    }
    const QString& id = message->arguments[0];
    const auto it = pending_.find(id);
    if (it == pending_.end()) return; // answered late, after the wait
    if (message->arguments[1] == QLatin1String(kBrowserTaken)) {
        Answer(id, true);
        return;
    }
    auto& asked = it->second.asked;
    asked.erase(std::remove(asked.begin(), asked.end(), link), asked.end());
    if (asked.empty()) Answer(id, false);
}

void TBrowserLinks::Answer(const QString& id, bool taken) {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return;
    const auto answer = std::move(it->second.answer);
    pending_.erase(it);
    answer(taken);
}

void TBrowserLinks::Offer(std::chrono::milliseconds wait, std::function<void(bool)> answer) {
    const QString id = QStringLiteral("s%1").arg(nextId_++);
    Pending pending{std::move(answer), {}};
    const QByteArray start = EncodeRequest(InstanceRequest{QString::fromLatin1(kBrowserStart), {id}});
    for (const auto& link : links_)
        if (link->Send(start)) pending.asked.push_back(link.get());
    if (pending.asked.empty()) {
        pending.answer(false);
        return;
    }
    pending_.emplace(id, std::move(pending));
    QTimer::singleShot(wait, this, [this, id] { Answer(id, false); });
}

bool TBrowserLinks::OfferAndWait(std::chrono::milliseconds wait) {
    if (links_.empty()) return false;
    QEventLoop loop;
    bool taken = false, answered = false;
    Offer(wait, [&](bool t) {
        taken = t;
        answered = true;
        loop.quit();
    });
    if (!answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return taken;
}

} // namespace mizuka
