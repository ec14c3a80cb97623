// Placeholder until the document's acceptance rules are available to the tool.
#include "cli/TemplateAcceptance.h"

TemplateAcceptance CheckTemplateAcceptance(const std::string&)
{
    TemplateAcceptance result;
    result.reason = "not checked";
    return result;
}
