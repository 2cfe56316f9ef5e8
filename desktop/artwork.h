#pragma once

#include <QIcon>
#include <QPixmap>

namespace qarnix {

// Pictures drawn by the program itself: the window icon, the splash screen and
// the About box picture (a tone comb with its products), and toolbar glyphs the
// platform's style does not supply.
QIcon AppIcon();
QPixmap SplashPicture();
QPixmap AboutPicture();
// "cut", "copy", "paste", "correct", "verify", "about".
QIcon ToolIcon(const char* name);

}  // namespace qarnix
