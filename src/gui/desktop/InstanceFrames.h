#pragma once
// The frames a later start and the running copy exchange on the single-instance socket:
// a 32-bit big-endian byte count, then a request or a reply. Every length a frame declares
// is checked against what it holds before anything of that size is made.

#include <optional>

#include <QByteArray>

#include "gui/desktop/SingleInstance.h"

namespace mizuka {

// A payload in its frame.
QByteArray Frame(const QByteArray& payload);
// The first whole frame's payload, taken off the front of `buffer`; nothing while the
// frame is not whole. `bad` is set for a frame longer than any request may be.
std::optional<QByteArray> TakeFrame(QByteArray& buffer, bool& bad);

QByteArray EncodeRequest(const InstanceRequest& request);
std::optional<InstanceRequest> DecodeRequest(const QByteArray& payload);
QByteArray EncodeReply(const InstanceReply& reply);
std::optional<InstanceReply> DecodeReply(const QByteArray& payload);

} // namespace mizuka
