// The numbers typed into the window's X, Y, W and H edits. Only a plain run of ASCII digits
// counts: no sign, no spaces, no thousands separators, and nothing at or above 2^31, so a value
// always fits the document's signed coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

// True, with the value, when text[0, length) is one or more ASCII digits naming a number below
// 2^31. Leading zeros are allowed ("007" is 7); very long runs are refused without overflow.
[[nodiscard]] bool ParseEditNumber(const char* text, size_t length, int32_t* value) noexcept;
