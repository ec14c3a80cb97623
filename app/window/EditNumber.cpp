// Parsing the window's numeric edits.
#include "app/window/EditNumber.h"

bool ParseEditNumber(const char* text, size_t length, int32_t* value) noexcept
{
    constexpr uint64_t kLimit = uint64_t{1} << 31;
    if (text == nullptr || length == 0) {
        return false;
    }
    uint64_t number = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        // Checked before every step, so the sum never gets near the 64-bit limit.
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number >= kLimit) {
            return false;
        }
    }
    *value = static_cast<int32_t>(number);
    return true;
}
