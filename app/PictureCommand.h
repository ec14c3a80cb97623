// Load GIF or Import: a new picture in place of the one before. The command holds whichever of
// the two the document does not, so Undo and Redo are the same exchange and neither reads a file
// again.
#pragma once

#include "app/TemplateDocument.h"
#include "app/UndoStack.h"

#include <utility>

class CPictureCommand final : public CDocumentCommand
{
public:
    // replaced: what the document held before the new picture.
    explicit CPictureCommand(DocumentPicture replaced)
        : m_other(std::move(replaced))
    {}

    void Undo(CTemplateDocument& doc) override { doc.ExchangePicture(&m_other); }
    void Redo(CTemplateDocument& doc) override { doc.ExchangePicture(&m_other); }

private:
    DocumentPicture m_other;
};
