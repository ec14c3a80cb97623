// The undo stack: pushing, merging, the clean mark.
#include "app/UndoStack.h"

void CUndoStack::Push(std::unique_ptr<CDocumentCommand> done)
{
    m_commands.resize(m_done);
    // With the mark at 3 and only 1 command done, the marked state was just dropped; a mark equal
    // to m_done survives.
    if (m_clean && *m_clean > m_done)
        m_clean.reset();
    // Merging at the mark would alter the saved state while IsClean still returned true.
    const bool open = !m_sealed && m_done > 0 && m_clean != m_done;
    m_sealed = false;
    if (open && m_commands.back()->MergeWith(*done))
        return;
    m_commands.push_back(std::move(done));
    m_done = m_commands.size();
}

void CUndoStack::Undo(CTemplateDocument& doc)
{
    if (!CanUndo())
        return;
    m_sealed = true;
    --m_done;
    m_commands[m_done]->Undo(doc);
}

void CUndoStack::Redo(CTemplateDocument& doc)
{
    if (!CanRedo())
        return;
    m_sealed = true;
    // m_done is the index of the first undone command, so it advances only afterwards.
    m_commands[m_done]->Redo(doc);
    ++m_done;
}

void CUndoStack::SetClean() noexcept
{
    m_clean = m_done;
    m_sealed = true;
}

void CUndoStack::Clear() noexcept
{
    m_commands.clear();
    m_done = 0;
    // Zero, unlike an empty optional, makes the empty history count as clean.
    m_clean = 0;
    m_sealed = true;
}
