// The pictures compiled into the program: the window icon and the About box icon. A picture that
// cannot be loaded comes back null; the caller decides what that means.
#pragma once

#include <QIcon>
#include <QPixmap>

// The window icon in every size we ship.
QIcon LoadWindowIcon();
// The About box's 32 x 32 icon.
QPixmap LoadAboutIcon();
