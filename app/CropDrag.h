// The import dialog's crop rectangle, dragged over the whole source picture: moved by its inside,
// resized by its edges and corners (the handles and pointer shapes of the window drag,
// app/WindowDrag.h), nudged by the arrow keys. With Fill the rectangle keeps the platform's
// shape, since Fill would cut anything else back to it; Fit and Stretch leave it free. The rules
// work in source pixels (as shown, after the picture's orientation), so the dialog only converts
// its mouse positions; a rectangle they return always lies inside the picture, at least 1 x 1.
#pragma once

#include "app/WindowDrag.h"
#include "convert/Fit.h"

#include <cstdint>

// The crop Reset gives: the largest rectangle of aspect (width / height) centred in the picture,
// or the whole picture when aspect is 0 (free).
CropRect CentredCrop(int64_t width, int64_t height, double aspect);

// The crop after dragging handle by (dx, dy) source pixels from start, inside a width x height
// picture. aspect 0 resizes each side on its own (the window drag's rules); a positive aspect
// keeps width / height at it: a corner moves against the opposite one, an edge against the
// opposite edge with the rectangle's middle kept on the other axis, each stopping at the border.
CropRect DraggedCrop(const CropRect& start, DragHandle handle, int64_t dx, int64_t dy,
                     int64_t width, int64_t height, double aspect);
