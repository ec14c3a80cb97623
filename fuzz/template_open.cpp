// Fuzz target for the Open command as the user runs it: any bytes, written to a file, opened by
// the template document through a window that answers the file dialog with that file. Reaches the
// container, the acceptance rules, GIF decoding of the image record, the platform and window
// fitting, and the preview of every frame. An accepted file must keep the document's invariants
// and must save and open again as the same template.
#include "FuzzSupport.h"
#include "app/PreviewRenderer.h"
#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"
#include "imaging/Limits.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
const fuzz::CScratchFile& InputFile()
{
    static const fuzz::CScratchFile file("open", "");
    return file;
}

const fuzz::CScratchFile& SavedFile()
{
    static const fuzz::CScratchFile file("saved", "");
    return file;
}

// A window without a display that behaves as the real one where the document relies on it:
// writing an up-down position into its edit runs the edit handler.
class CFuzzWindow final : public CHeadlessRequests
{
public:
    CTemplateDocument* document = nullptr;
    void SetSpinPosition(WindowField field, int32_t position) override
    {
        if (document != nullptr)
            document->OnChange(field, std::to_string(position).c_str());
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckInvariants(const CTemplateDocument& doc)
{
    Check(doc.HasGifBytes() == doc.HasFrames());
    Check(!doc.HasFrames() || doc.FrameCount() >= 1);
    Check(doc.X() >= 0 && doc.Y() >= 0 && doc.W() >= 1 && doc.H() >= 1);
    Check(doc.X() + doc.W() <= doc.ImageWidth() && doc.Y() + doc.H() <= doc.ImageHeight());
    Check(!doc.HasFlag(kFromTemplate) || doc.HasGifBytes());
}

// Every frame through the preview, as the animation would show them.
void RenderEveryFrame(const CTemplateDocument& doc)
{
    static CPreviewPicture picture;
    PreviewState state;
    state.frames = doc.Frames();
    state.frameCount = doc.FrameCount();
    state.x = doc.X();
    state.y = doc.Y();
    state.w = doc.W();
    state.h = doc.H();
    state.pocketPC = doc.IsPocketPC();
    for (int32_t i = 0; i < doc.FrameCount(); ++i) {
        state.frameIndex = i;
        Check(RenderPreview(state, nullptr, &picture) == i);
    }
}

void CheckSavesAndReopens(const CTemplateDocument& doc)
{
    Check(doc.WriteTemplateFile(SavedFile().Path()) == 0);
    const TemplateLoad reopened = ReadTemplateFile(SavedFile().Path());
    Check(static_cast<bool>(reopened));
    Check(reopened.value->picture.bytes == doc.GifBytes());
    Check(reopened.value->window == doc.Window());
    Check(reopened.value->picture.platform == &doc.Platform());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Template images are 218 x 172 or 176 x 180; anything needing more than a few megabytes is
    // refused by the library before it allocates, which keeps each run short.
    DecodeLimits limits;
    limits.maxSurfaceBytes = 4u << 20;
    limits.maxDecodeBytes = 64u << 20;
    SetDecodeLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!InputFile().Write(data, size))
        std::abort();
    CFuzzWindow window;
    CTemplateDocument doc(window);
    window.document = &doc;
    window.openPath = InputFile().Path();
    doc.StartUp();
    doc.OnOpenTemplate();
    CheckInvariants(doc);
    if (!doc.HasGifBytes())
        return 0;
    Check(window.errors.empty());
    Check(!doc.IsModified() && doc.HasFlag(kFromTemplate));
    RenderEveryFrame(doc);
    CheckSavesAndReopens(doc);
    return 0;
}
