// A choice of platform by its radio button: the platform and the window it fitted, before and
// after.
#pragma once

#include "app/TemplateDocument.h"
#include "app/UndoStack.h"
#include "template/Platforms.h"

class CPlatformCommand final : public CDocumentCommand
{
public:
    struct State
    {
        bool pocketPC;
        TransparentWindow window;
    };
    CPlatformCommand(const State& before, const State& after)
        : m_before(before)
        , m_after(after)
    {}

    void Undo(CTemplateDocument& doc) override
    {
        doc.ShowPlatform(m_before.pocketPC, m_before.window);
    }
    void Redo(CTemplateDocument& doc) override
    {
        doc.ShowPlatform(m_after.pocketPC, m_after.window);
    }

private:
    State m_before;
    State m_after;
};
