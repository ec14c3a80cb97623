// Option parsing shared by the jovtool commands.
#include "cli/CliCommon.h"

bool ParseWindowOption(const std::string& text, int64_t out[4])
{
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ',')
                return false;
            ++at;
        }
        const bool negative = at < text.size() && text[at] == '-';
        if (negative)
            ++at;
        const size_t start = at;
        int64_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (value > 1000000000000LL)
                return false;
            value = value * 10 + (text[at] - '0');
            ++at;
        }
        if (at == start)
            return false;
        out[i] = negative ? -value : value;
    }
    return at == text.size();
}
