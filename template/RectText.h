// A rectangle as a person types it ("X,Y,W,H", the --window and --crop options) and the reason a
// typed window is refused. jovtool and the import share these, so a rectangle is read one way
// and a refusal reads the same wherever it comes from.
#pragma once

#include "template/Platforms.h"

#include <cstdint>
#include <string>

// A typed rectangle: its four numbers, wider than a window's so that any number typed can be
// named back in a refusal, and the text as typed.
struct TypedRect
{
    std::string text;
    int64_t x = 0;
    int64_t y = 0;
    int64_t w = 0;
    int64_t h = 0;
};

// The text of four numbers as a person types them: "X,Y,W,H".
std::string RectText(int64_t x, int64_t y, int64_t w, int64_t h);
// A typed rectangle of four numbers, its text as RectText writes them.
TypedRect TypedRectOf(int64_t x, int64_t y, int64_t w, int64_t h);

// "X,Y,W,H": four decimal whole numbers of at most 13 digits, each may start with '-' (so that
// a refusal can say why a negative one does not fit). "" with *rect set, or the reason that
// follows the option's name ("takes X,Y,W,H (four whole numbers)"), *rect then untouched.
std::string ParseRectText(const std::string& text, TypedRect* rect);

// Sets *window to the typed one when it lies inside the platform's image (TrySetWindow); else
// *window is left as it was and the result is "the window TEXT REASON", naming the window as
// typed ("the window 200,0,60,80 does not fit the 218x172 Pocket PC image: X + W is 260, more
// than 218").
std::string PlaceTypedWindow(const TypedRect& typed, const PlatformSpec& platform,
                             TransparentWindow* window);
