// A millisecond tick that changes over time (the template header's nonce uses it).
#pragma once

#include <cstdint>

uint32_t GetTickCount() noexcept;
