// Whether a template file is accepted, by the same rules and the same code as the window's Open:
// the document reads the file quietly and says why it refuses one.
#include "cli/TemplateAcceptance.h"

#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"

TemplateAcceptance CheckTemplateAcceptance(const std::string& path)
{
    CHeadlessRequests requests;
    CTemplateDocument document(requests);
    TemplateAcceptance result;
    result.checked = true;
    result.accepted = document.ReadTemplateFile(path, &result.reason) == LoadStatus::Loaded;
    return result;
}
