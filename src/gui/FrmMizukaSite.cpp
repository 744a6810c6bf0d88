// Site area of the main bar: lookup, ID and password copies, opening the site.

#include "FrmMizuka.h"

namespace mizuka {

void TForm1::SetIdCaption(const std::string& caption) { FIdCaption = caption; }
void TForm1::lookupSite() {}
void TForm1::Button2Click() {}
void TForm1::idClick() {}
void TForm1::pdClick() {}
void TForm1::SpeedButton1Click() {}

} // namespace mizuka
