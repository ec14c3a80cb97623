// The decode limits in force.
#include "imaging/Limits.h"

namespace {
DecodeLimits g_limits;
}

const DecodeLimits& GetDecodeLimits() noexcept { return g_limits; }

DecodeLimits SetDecodeLimits(const DecodeLimits& limits) noexcept
{
    const DecodeLimits previous = g_limits;
    g_limits = limits;
    return previous;
}
