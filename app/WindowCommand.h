// A change of the transparent window's X, Y, W and H: the keystrokes of one edit, or one drag or
// nudge in the preview. The model for a command: the state before and after, Undo and Redo
// showing one of them through the document, and the rule for taking in the next change.
#pragma once

#include "app/TemplateDocument.h"
#include "app/UndoStack.h"
#include "template/Platforms.h"

class CWindowCommand final : public CDocumentCommand
{
public:
    // key: which edit (the WindowField) or which drag the change came from; changes of the same
    // key in a row are one command.
    CWindowCommand(int key, const TransparentWindow& before, const TransparentWindow& after)
        : m_key(key)
        , m_before(before)
        , m_after(after)
    {}

    void Undo(CTemplateDocument& doc) override { doc.ShowWindow(m_before); }
    void Redo(CTemplateDocument& doc) override { doc.ShowWindow(m_after); }
    bool MergeWith(const CDocumentCommand& next) override
    {
        const auto* window = dynamic_cast<const CWindowCommand*>(&next);
        if (window == nullptr || window->m_key != m_key)
            return false;
        m_after = window->m_after;
        return true;
    }

private:
    int m_key;
    TransparentWindow m_before;
    TransparentWindow m_after;
};
