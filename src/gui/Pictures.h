#pragma once
// The two pictures of the program, drawn in code on the standard 16-colour palette:
// the program icon and the picture of the main bar's site button.

#include <QIcon>
#include <QImage>

namespace mizuka {

// 16 x 16, indexed: a yellow square with a black line drawing of a face in profile
// calling out to the right. No transparent pixels.
QImage MainIconImage();

// 23 x 17, indexed: a yellow arrow to the right over a red disc and a short red stroke,
// on white.
QImage SiteButtonImage();

// The site button's picture with the colour of its bottom-left pixel made transparent.
QImage SiteButtonGlyph();

// The program icon as a window icon.
QIcon MainIcon();

} // namespace mizuka
