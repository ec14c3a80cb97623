// The document's undo and redo: the commands are recorded here and set the document back through
// the Show operations, which redraw what a change touches. The commands themselves are one file
// each (WindowCommand.h, PlatformCommand.h, PictureCommand.h).
#include "app/PlatformCommand.h"
#include "app/TemplateDocument.h"

#include <utility>

namespace {
// The keys of drags start above the four edits' fields.
constexpr int kFirstDragKey = 16;
} // namespace

void CTemplateDocument::PushCommand(std::unique_ptr<CDocumentCommand> done)
{
    m_undo.Push(std::move(done));
    const bool was = IsModified();
    UpdateModified();
    if (IsModified() != was)
        m_requests.UpdateControls();
}

void CTemplateDocument::UpdateModified()
{
    SetFlag(kModified, !m_undo.IsClean() && HasGifBytes());
}

void CTemplateDocument::Undo()
{
    StopPlaying();
    if (!m_undo.CanUndo())
        return;
    m_undo.Undo(*this);
    UpdateModified();
    m_requests.UpdateControls();
}

void CTemplateDocument::Redo()
{
    StopPlaying();
    if (!m_undo.CanRedo())
        return;
    m_undo.Redo(*this);
    UpdateModified();
    m_requests.UpdateControls();
}

void CTemplateDocument::BeginWindowChange() noexcept
{
    m_windowChange = kFirstDragKey + m_lastWindowChange++;
    m_undo.Seal();
}

void CTemplateDocument::EndWindowChange() noexcept
{
    m_windowChange.reset();
    m_undo.Seal();
}

void CTemplateDocument::EndFieldEdit() noexcept
{
    // Within a drag the drag's key decides; an edit losing the focus to the preview comes first.
    if (!m_windowChange)
        m_undo.Seal();
}

void CTemplateDocument::OnPlatform(bool pocketPC)
{
    const CPlatformCommand::State before{IsPocketPC(), m_window};
    ApplyPlatform(pocketPC);
    ShowPlatformRadios();
    const CPlatformCommand::State after{IsPocketPC(), m_window};
    if (after.pocketPC != before.pocketPC || after.window != before.window)
        PushCommand(std::make_unique<CPlatformCommand>(before, after));
}

void CTemplateDocument::ShowPlatformRadios()
{
    m_requests.SetPlatformRadios();
    if (!HasGifBytes())
        m_requests.EnableBothPlatformRadios();
}

void CTemplateDocument::ShowWindow(const TransparentWindow& window)
{
    m_window = window;
    SetSpins();
    RedrawPreview();
}

void CTemplateDocument::ShowPlatform(bool pocketPC, const TransparentWindow& window)
{
    SetFlag(kPocketPC, pocketPC);
    m_window = window;
    ShowPlatformRadios();
    m_requests.PlaceImageArea();
    SetSpins();
    RedrawPreview();
}

void CTemplateDocument::ExchangePicture(DocumentPicture* picture)
{
    std::swap(m_gifBytes, picture->gifBytes);
    std::swap(m_frameSet, picture->frameSet);
    std::swap(m_frames, picture->frames);
    std::swap(m_path, picture->path);
    std::swap(m_window, picture->window);
    std::swap(m_imported, picture->imported);
    constexpr uint32_t kPictureFlags = kFromTemplate | kPocketPC;
    const uint32_t flags = m_flags & kPictureFlags;
    m_flags = (m_flags & ~kPictureFlags) | (picture->flags & kPictureFlags);
    picture->flags = flags;
    m_frameIndex = 0;
    m_requests.UpdateCaption();
    ShowPlatformRadios();
    m_requests.PlaceImageArea();
    SetSpins();
    RedrawPreview();
}
