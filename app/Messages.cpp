// Building the application's messages.
#include "app/Messages.h"

#include "platform/StringTable.h"
#include "template/Platforms.h"

#include <cstring>

std::string FormatPathMessage(const char* templateText, const std::string& argument)
{
    std::string text = templateText != nullptr ? templateText : "";
    const size_t at = text.find("%s");
    // One replacement, with no second search, leaves a "%s" inside the argument as it is.
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    // The limit covers the finished text, so a very long path can push out the template's own
    // ending.
    if (text.size() > kMaxMessageBytes)
        text.resize(Utf8BoundaryPrefix(text.data(), kMaxMessageBytes));
    return text;
}

std::string ImageSizeMessage()
{
    return FormatString("For Pocket PC the image size must be %dx%d.\n"
                        "For SmartPhone the image size must be %dx%d.",
                        kPocketPCSpec.width, kPocketPCSpec.height, kSmartPhoneSpec.width,
                        kSmartPhoneSpec.height);
}

std::string DialogFilter(const char* filter)
{
    // "Desc|pattern|Desc|pattern||": the descriptions are every other part.
    std::string result;
    const char* p = filter != nullptr ? filter : "";
    bool description = true;
    while (*p != '\0') {
        const char* bar = std::strchr(p, '|');
        const size_t length = bar != nullptr ? static_cast<size_t>(bar - p) : std::strlen(p);
        // An empty part adds nothing: in "Gif Files (*.gif)|*.gif||" the third part is a
        // description of length 0 and gets no ";;".
        if (description && length > 0) {
            if (!result.empty())
                result += ";;";
            result.append(p, length);
        }
        description = !description;
        p += length;
        // Stepping over the bar is what moves the loop on; without it the next part would be empty
        // at the same bar forever.
        if (*p == '|')
            ++p;
    }
    return result;
}
