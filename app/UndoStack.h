// The document's history: every change a user makes is a small command object that can be taken
// back (Undo) and done again (Redo), kept on a stack with a clean mark. The document is unmodified
// exactly at the mark, which Save moves to where the stack stands.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class CTemplateDocument;

// One change to the document, pushed once it has been done. Undo puts the document back as it
// was before, Redo as it was after; each shows the window the state it leaves (controls,
// preview, caption). A command is one file in app/ (WindowCommand.h is the model).
class CDocumentCommand
{
public:
    virtual ~CDocumentCommand() = default;
    virtual void Undo(CTemplateDocument& doc) = 0;
    virtual void Redo(CTemplateDocument& doc) = 0;
    // Takes next, a change done right after this one, into this one (the keystrokes of one
    // edit, the steps of one drag). False keeps the two apart.
    virtual bool MergeWith(const CDocumentCommand& next)
    {
        (void)next;
        return false;
    }
};

// The commands done and undone, in order. Pushing drops the commands undone; a clean mark among
// them is then lost, and the document stays modified until it is saved again.
class CUndoStack
{
public:
    // done has already changed the document. It merges into the command on top when that one
    // is open to it (nothing undone, redone or saved since, and not the saved state).
    void Push(std::unique_ptr<CDocumentCommand> done);
    bool CanUndo() const noexcept { return m_done > 0; }
    bool CanRedo() const noexcept { return m_done < m_commands.size(); }
    // Each does nothing when there is nothing to undo or redo.
    void Undo(CTemplateDocument& doc);
    void Redo(CTemplateDocument& doc);
    // Whether the document is as it was at the clean mark.
    bool IsClean() const noexcept { return m_clean == m_done; }
    // The document as it stands is saved.
    void SetClean() noexcept;
    // A new history: nothing to undo or redo, clean.
    void Clear() noexcept;
    // The next Push starts a command of its own.
    void Seal() noexcept { m_sealed = true; }
    size_t Done() const noexcept { return m_done; }

private:
    std::vector<std::unique_ptr<CDocumentCommand>> m_commands;
    size_t m_done = 0;                 // the commands below this index are done
    std::optional<size_t> m_clean = 0; // none: the saved state was dropped
    bool m_sealed = true;
};
