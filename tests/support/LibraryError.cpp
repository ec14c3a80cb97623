// Catching the library's heap exceptions in tests.
#include "LibraryError.h"

#include "imaging/ZepException.h"
#include "platform/Exception.h"

// Only exceptions thrown as a CException pointer are turned into a result; anything else passes
// through to the caller. When work returns normally, the result keeps its defaults.
LibraryError CatchLibraryError(const std::function<void()>& work)
{
    LibraryError result;
    try {
        work();
    } catch (CException* e) {
        // Owns the exception until the handler ends, so the fields are copied out as plain numbers
        // first.
        const ExceptionPtr owner(e);
        result.raised = true;
        result.fileError = e->IsKindOf<CFileException>();
        // Null for other exception types, whose code and diagnostic numbers stay 0.
        if (const auto* zep = dynamic_cast<const CZEPException*>(e)) {
            result.code = zep->GetCode();
            result.module = zep->GetModule();
            result.context = zep->GetContext();
            result.line = zep->GetLine();
        }
    }
    return result;
}

bool Matches(const LibraryError& got, const ExpectedError& want)
{
    // A zero line in want matches whatever line was raised.
    return got.raised && got.code == want.code && got.module == want.module &&
           got.context == want.context && (want.line == 0 || got.line == want.line);
}

std::ostream& operator<<(std::ostream& out, const LibraryError& error)
{
    if (!error.raised)
        return out << "nothing thrown";
    if (error.fileError)
        return out << "file exception";
    return out << "code " << error.code << " (" << error.module << ":" << error.context << ":"
               << error.line << ")";
}
