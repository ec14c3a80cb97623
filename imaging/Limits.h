// Memory bounds of decoding. A single surface (or reader row buffer) may not exceed the surface
// limit; one LoadFrames call may not exceed the decode limit in total. Hostile headers that
// declare enormous pictures fail with IDS_ERR_OUT_OF_MEMORY before any large allocation. A
// reader's optional scratch memory (a whole-frame buffer it could do without) is charged to the
// same total, and a reader that is refused it decodes the slower way instead of failing.
//
// The library's own limits suit a general picture library. The template tool runs with tighter
// ones (kToolDecodeLimits), since a template is 218 x 172 or 176 x 180.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t kMaxSurfaceBytes = 512ull * 1024 * 1024;
constexpr uint64_t kMaxDecodeBytes = 1024ull * 1024 * 1024;
// The largest picture (width x height as stored) a reader decodes even when the surface is much
// smaller: a reduced decode still walks every coefficient, and a few hundred bytes of
// arithmetic-coded data can declare gigapixels of flat colour.
constexpr uint64_t kMaxImagePixels = 1ull << 28;

struct DecodeLimits
{
    uint64_t maxSurfaceBytes = kMaxSurfaceBytes;
    uint64_t maxDecodeBytes = kMaxDecodeBytes;
    uint64_t maxImagePixels = kMaxImagePixels;
};

// The limits the window and jovtool decode under. They keep a whole load, with the file's bytes
// beside it, under 256 MiB: a GIF of tens of thousands of screen-sized frames fails instead of
// filling the memory, and a 128 MiB surface still holds a 24-bit picture of 44 million pixels.
constexpr DecodeLimits kToolDecodeLimits{128ull * 1024 * 1024, 192ull * 1024 * 1024,
                                         kMaxImagePixels};

// The tighter of two limits, field by field.
DecodeLimits TighterLimits(const DecodeLimits& a, const DecodeLimits& b) noexcept;

// The limits in force. Tests and fuzzers lower them through SetDecodeLimits, which returns the
// previous ones.
const DecodeLimits& GetDecodeLimits() noexcept;
DecodeLimits SetDecodeLimits(const DecodeLimits& limits) noexcept;

// A running total of what one load allocates. While it lives it is the budget in force
// (Current), so that a reader can charge its scratch memory to the load that drives it.
class CDecodeBudget
{
public:
    explicit CDecodeBudget(uint32_t context) noexcept;
    ~CDecodeBudget();
    CDecodeBudget(const CDecodeBudget&) = delete;
    CDecodeBudget& operator=(const CDecodeBudget&) = delete;

    // Charges bytes. A total past the decode limit raises IDS_ERR_OUT_OF_MEMORY (the decode
    // module and this budget's context) before the allocation that would pass it.
    void Spend(uint64_t bytes);
    // Raises the load's scratch charge to bytes (scratch is reused from frame to frame, so only
    // its largest size counts). False, and nothing charged, when the total would pass the limit.
    [[nodiscard]] bool ReserveScratch(uint64_t bytes) noexcept;
    uint32_t Context() const noexcept { return m_context; }

    // The budget of the load in progress, or null.
    static CDecodeBudget* Current() noexcept;

private:
    uint64_t m_used = 0;
    uint64_t m_scratch = 0;
    uint32_t m_context;
    CDecodeBudget* m_previous;
};

// Whether a reader may hold bytes of scratch memory: one block within the surface limit, charged
// to the load in progress (outside a load, within the decode limit).
[[nodiscard]] bool ReserveDecodeScratch(uint64_t bytes) noexcept;

// Puts limits in force for a scope and restores the earlier ones when it ends.
class CDecodeLimitScope
{
public:
    explicit CDecodeLimitScope(const DecodeLimits& limits) noexcept
        : m_previous(SetDecodeLimits(limits))
    {}
    ~CDecodeLimitScope() { SetDecodeLimits(m_previous); }
    CDecodeLimitScope(const CDecodeLimitScope&) = delete;
    CDecodeLimitScope& operator=(const CDecodeLimitScope&) = delete;

private:
    DecodeLimits m_previous;
};
