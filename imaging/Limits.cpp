// The decode limits in force.
#include "imaging/Limits.h"

#include "imaging/ZepException.h"

#include <algorithm>

namespace {
// Diagnostic line number of the budget's raise site.
constexpr uint32_t kLineOverBudget = 1070;

DecodeLimits g_limits;
// Head of a chain of live budgets linked through m_previous; null outside any load. The pointer
// owns nothing.
CDecodeBudget* g_currentBudget = nullptr;
} // namespace

// The reference is to the live global, so a caller holding it across SetDecodeLimits sees the new
// values; copy the struct to keep the old ones.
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

// Budgets nest like a stack: each remembers the one it displaces and its destructor puts that one
// back, so they must be destroyed in reverse order of construction.
CDecodeBudget::CDecodeBudget(uint32_t context) noexcept
    : m_context(context)
    , m_previous(g_currentBudget)
{
    g_currentBudget = this;
}

CDecodeBudget::~CDecodeBudget()
{
    g_currentBudget = m_previous;
}

void CDecodeBudget::Spend(uint64_t bytes)
{
    const uint64_t limit = GetDecodeLimits().maxDecodeBytes;
    // Comparing against limit - bytes avoids a wrapping sum, and the first test keeps that
    // subtraction from going below zero. With limit 100 and 70 used, 30 passes and 31 raises.
    if (bytes > limit || m_used > limit - bytes)
        RaiseError(IDS_ERR_OUT_OF_MEMORY, kModuleDecode, m_context, kLineOverBudget);
    m_used += bytes;
}

bool CDecodeBudget::ReserveScratch(uint64_t bytes) noexcept
{
    if (bytes <= m_scratch)
        return true;
    // Only growth is charged: after a reservation of 40, asking for 60 adds 20, and a later 50
    // adds nothing.
    const uint64_t extra = bytes - m_scratch;
    const uint64_t limit = GetDecodeLimits().maxDecodeBytes;
    if (extra > limit || m_used > limit - extra)
        return false;
    m_used += extra;
    m_scratch = bytes;
    return true;
}

CDecodeBudget* CDecodeBudget::Current() noexcept
{
    return g_currentBudget;
}

bool ReserveDecodeScratch(uint64_t bytes) noexcept
{
    const DecodeLimits& limits = GetDecodeLimits();
    if (bytes > limits.maxSurfaceBytes)
        return false;
    CDecodeBudget* budget = CDecodeBudget::Current();
    return budget != nullptr ? budget->ReserveScratch(bytes) : bytes <= limits.maxDecodeBytes;
}
