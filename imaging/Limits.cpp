// The decode limits in force.
#include "imaging/Limits.h"

#include <algorithm>

namespace {
DecodeLimits g_limits;
}

const DecodeLimits& GetDecodeLimits() noexcept
{
    return g_limits;
}

DecodeLimits SetDecodeLimits(const DecodeLimits& limits) noexcept
{
    const DecodeLimits previous = g_limits;
    g_limits = limits;
    return previous;
}

DecodeLimits TighterLimits(const DecodeLimits& a, const DecodeLimits& b) noexcept
{
    DecodeLimits out;
    out.maxSurfaceBytes = std::min(a.maxSurfaceBytes, b.maxSurfaceBytes);
    out.maxDecodeBytes = std::min(a.maxDecodeBytes, b.maxDecodeBytes);
    out.maxImagePixels = std::min(a.maxImagePixels, b.maxImagePixels);
    return out;
}
