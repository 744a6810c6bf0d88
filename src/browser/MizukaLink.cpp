#include "browser/MizukaLink.h"

namespace mizuka {

TMizukaLink::TMizukaLink(const ProfileLocation&, Start, QObject* parent) : QObject(parent) {}
TMizukaLink::~TMizukaLink() = default;
void TMizukaLink::Announce() {}

} // namespace mizuka
