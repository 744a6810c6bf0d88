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

// The program icon at size x size pixels, drawn from the 16 x 16 picture:
// - below IconSmallestTile, the picture scaled up pixel for pixel, a full yellow square as
//   in the window's title bar (the size a multiple of 16; a null image otherwise);
// - from IconSmallestTile up, the picture on a transparent background, as a yellow tile
//   with rounded corners and a margin of one picture pixel in IconTileCells, so docks and
//   software centres show it like their other icons. Each picture pixel is a whole number
//   of device pixels, so the icon stays sharp.
inline constexpr int IconSmallestTile = 64;
inline constexpr int IconTileCells = 18; // the picture's 16 pixels and a margin of one
QImage MainIconImage(int size);

// The sizes of the icon family, as the desktop entry's icon has them.
inline constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};

// The site button's picture with the colour of its bottom-left pixel made transparent.
QImage SiteButtonGlyph();

// The program icon as a window icon: the whole family, so that the window system picks
// the size it shows (title bar, task switcher, dock).
QIcon MainIcon();

} // namespace mizuka
