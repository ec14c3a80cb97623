// Whether a template file is accepted, by the same rules and the same code as the window's Open:
// the template reader the window uses, which says why it refuses one.
#include "cli/TemplateAcceptance.h"

#include "app/PictureLoading.h"

TemplateAcceptance CheckTemplateAcceptance(const std::string& path)
{
    const TemplateLoad read = ReadTemplateFile(path);
    TemplateAcceptance result;
    result.accepted = static_cast<bool>(read);
    if (!read)
        result.reason = read.error.detail;
    return result;
}
