#pragma once
// Qt's application object, made so that a missing display is one clear line and exit
// status 1 instead of Qt's abort with a page about platform plugins.

#include <functional>
#include <memory>

class QApplication;

namespace mizuka {

// Creates the QApplication through `make`. When no platform plugin can open a display,
// prints "mizuka: cannot open the display …" to standard error and ends the program with 1.
using ApplicationMaker = std::function<std::unique_ptr<QApplication>(int& argc, char** argv)>;
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv, const ApplicationMaker& make);

} // namespace mizuka
