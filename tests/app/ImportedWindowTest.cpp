// A picture that came from the import stays one: its hole follows the window (edits, drags,
// nudges, the fitting on OK, the import dialog's own window) in the preview and in what Save
// writes, while a picture from Load GIF or Open keeps its bytes exactly as loaded.
#include "AppFixtures.h"
#include "app/PictureImport.h"
#include "app/WindowDrag.h"
#include "support/GiflibComposite.h"

#include <functional>

namespace {

class ImportedWindow : public DocumentTest
{
protected:
    // Imports path through the command with the dialog answered OK after set.
    void Import(const std::string& path, std::function<void(CPictureImport&)> set = {})
    {
        requests.imports.push_back([set](CPictureImport& import) {
            if (set)
                set(import);
            return true;
        });
        requests.openPaths.push_back(path);
        doc.OnImportPicture();
        ASSERT_TRUE(requests.errors.empty()) << requests.errors.front();
    }

    // Every frame as the preview plays it (no outline, no photo): true where the background
    // colour shows through.
    std::vector<std::vector<bool>> PreviewHoles() const
    {
        PreviewState state = doc.GetPreviewState();
        state.playing = true;
        state.merge = false;
        state.background = 0x00FF00FF; // a colour no imported picture here has
        CPreviewPicture picture;
        std::vector<std::vector<bool>> holes;
        for (int32_t f = 0; f < doc.FrameCount(); ++f) {
            state.frameIndex = f;
            RenderPreview(state, nullptr, &picture);
            std::vector<bool> hole;
            for (int32_t y = 0; y < doc.ImageHeight(); ++y)
                for (int32_t x = 0; x < doc.ImageWidth(); ++x)
                    hole.push_back(picture.PixelAt(x, y) == state.background);
            holes.push_back(hole);
        }
        return holes;
    }

    // Whether (x, y) lies inside the document's window.
    bool InWindow(int32_t x, int32_t y) const
    {
        return x >= doc.X() && x < doc.X() + doc.W() && y >= doc.Y() && y < doc.Y() + doc.H();
    }

    // The preview, and the GIF that Save writes read by a GIF player, show the hole exactly
    // where the window is, in every frame.
    void ExpectHoleAtTheWindow()
    {
        ASSERT_TRUE(doc.Imported().has_value());
        EXPECT_EQ(doc.Imported()->cutAt, doc.Window());
        const std::vector<std::vector<bool>> holes = PreviewHoles();
        ASSERT_FALSE(holes.empty());
        for (const std::vector<bool>& hole : holes)
            for (int32_t y = 0; y < doc.ImageHeight(); ++y)
                for (int32_t x = 0; x < doc.ImageWidth(); ++x)
                    ASSERT_EQ(hole[size_t(y * doc.ImageWidth() + x)], InWindow(x, y))
                        << x << ", " << y;

        const std::string saved = dir.Path("saved.jov");
        requests.savePaths.push_back(saved);
        ASSERT_EQ(doc.OnSaveAs(), SaveOutcome::Saved);
        TemplateLoad opened = ReadTemplateFile(saved);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened.value->window, doc.Window());
        EXPECT_EQ(opened.value->picture.bytes, doc.GifBytes());
        const gif::GiflibScreens player = gif::CompositeWithGiflib(opened.value->picture.bytes);
        ASSERT_EQ(player.error, 0);
        ASSERT_EQ(player.screens.size(), holes.size());
        for (const std::vector<uint8_t>& screen : player.screens)
            for (int32_t y = 0; y < player.height; ++y)
                for (int32_t x = 0; x < player.width; ++x)
                    ASSERT_EQ(screen[size_t(y * player.width + x) * 4 + 3] == 0, InWindow(x, y))
                        << x << ", " << y;
    }
};

TEST_F(ImportedWindow, TheHoleFollowsEveryWayTheWindowMoves)
{
    // Two opaque frames of another size than a platform's.
    Import(File("wide.gif", MakeGif(300, 200, 2)));
    ASSERT_EQ(doc.FrameCount(), 2);
    ExpectHoleAtTheWindow();
    CWindowDrag drag{doc, requests};
    struct Row
    {
        const char* name;
        std::function<void()> change;
        TransparentWindow after;
    };
    const Row rows[] = {
        {"X typed", [&] { requests.Type(WindowField::X, "10"); }, {10, 46, 60, 80}},
        {"H typed", [&] { requests.Type(WindowField::H, "30"); }, {10, 46, 60, 30}},
        {"nudged by an arrow key",
         [&] { drag.Nudge(0, kNudgeStep); },
         {10, 46 + kNudgeStep, 60, 30}},
        {"dragged",
         [&] {
             ASSERT_TRUE(drag.Begin(40, 62));
             drag.Update(140, 100);
             drag.End();
         },
         {110, 85, 60, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(doc.Window(), row.after);
        ExpectHoleAtTheWindow();
    }
}

TEST_F(ImportedWindow, OkPlacesTheHoleAtTheDocumentsFittedWindowOrTheDialogs)
{
    requests.Type(WindowField::X, "150");
    requests.Type(WindowField::Y, "90");
    // A tall picture goes to SmartPhone, 176 wide: the window is pulled inside.
    Import(File("tall.bmp", MakeBmp(100, 120)));
    EXPECT_FALSE(doc.IsPocketPC());
    EXPECT_EQ(doc.Window(), (TransparentWindow{116, 90, 60, 80}));
    ExpectHoleAtTheWindow();

    Import(File("wide.bmp", MakeBmp(300, 200)), [](CPictureImport& import) {
        import.SetWindow(TransparentWindow{2, 3, 40, 50});
    });
    EXPECT_FALSE(doc.IsPocketPC()); // the open template's platform
    EXPECT_EQ(doc.Window(), (TransparentWindow{2, 3, 40, 50}));
    ExpectHoleAtTheWindow();
}

TEST_F(ImportedWindow, UndoAndRedoTakeTheHoleAndTheImportAlong)
{
    const Bytes loaded = MakeGif(218, 172, 2);
    LoadGif(File("loaded.gif", loaded));
    requests.answers.push_back(Answer::No);
    Import(File("wide.gif", MakeGif(300, 200, 2)));
    requests.Type(WindowField::X, "20");
    ExpectHoleAtTheWindow();
    doc.Undo(); // the window back at X 79
    EXPECT_EQ(doc.X(), 79);
    ExpectHoleAtTheWindow();
    doc.Undo(); // the import: the loaded GIF again, as it was
    EXPECT_FALSE(doc.Imported().has_value());
    EXPECT_EQ(doc.GifBytes(), loaded);
    doc.Redo();
    ExpectHoleAtTheWindow();
    doc.Redo();
    EXPECT_EQ(doc.X(), 20);
    ExpectHoleAtTheWindow();
}

TEST_F(ImportedWindow, KeptWholeItIsNeverMadeAgain)
{
    Import(File("wide.bmp", MakeBmp(300, 200)),
           [](CPictureImport& import) { import.SetCut(false); });
    EXPECT_FALSE(doc.Imported().has_value());
    const Bytes bytes = doc.GifBytes();
    requests.Type(WindowField::X, "3");
    EXPECT_EQ(doc.GifBytes(), bytes);
}

TEST_F(ImportedWindow, LoadedAndOpenedPicturesKeepTheirBytesWhereverTheWindowGoes)
{
    // An import first, so that its state has to go with the picture it came with.
    Import(File("wide.bmp", MakeBmp(300, 200)));
    const Bytes gif = MakeGif(218, 172, 3);
    const Bytes jov = MakeTemplate(kPlatformPocketPC, RECT{5, 5, 65, 85}, gif);
    struct Row
    {
        const char* name;
        std::function<void(const std::string&)> load;
        std::string file;
    };
    const Row rows[] = {
        {"Load GIF", [&](const std::string& path) { LoadGif(path); }, File("anim.gif", gif)},
        {"Open", [&](const std::string& path) { OpenTemplate(path); }, File("anim.jov", jov)},
    };
    CWindowDrag drag{doc, requests};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (doc.IsModified())
            requests.answers.push_back(Answer::No);
        row.load(row.file);
        ASSERT_EQ(doc.Path(), row.file);
        EXPECT_FALSE(doc.Imported().has_value());
        requests.Type(WindowField::W, "20");
        drag.Nudge(kNudgeStep, 0);
        EXPECT_EQ(doc.GifBytes(), gif);
        const std::string saved = dir.Path("saved.jov");
        requests.savePaths.push_back(saved);
        ASSERT_EQ(doc.OnSaveAs(), SaveOutcome::Saved);
        TemplateLoad opened = ReadTemplateFile(saved);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened.value->picture.bytes, gif);
    }
}

} // namespace
