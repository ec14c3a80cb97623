// Fixtures for the document tests: tiny GIFs and BMPs made in code, and a started document on a
// scripted window with a temporary folder.
#pragma once

#include "ScriptedRequests.h"
#include "app/TemplateDocument.h"
#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"
#include "support/TempDir.h"
#include "support/TemplateBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path)
{
    return ReadFileBytes(path);
}

using gif::MakeGif;

// A document after the window's start-up, on a scripted window, with a temporary folder.
class DocumentTest : public ::testing::Test
{
protected:
    DocumentTest() { requests.document = &doc; }
    void SetUp() override { doc.StartUp(); }

    std::string File(const std::string& name, const Bytes& bytes) { return dir.Write(name, bytes); }
    // Load GIF through the command, choosing path.
    void LoadGif(const std::string& path)
    {
        requests.openPaths.push_back(path);
        doc.OnLoadGif();
    }
    void OpenTemplate(const std::string& path)
    {
        requests.openPaths.push_back(path);
        doc.OnOpenTemplate();
    }
    // Everything a user can see of the document, and what it holds.
    struct Snapshot
    {
        std::string path;
        Bytes gif;
        CFrame* const* frames;
        RECT window;
        uint32_t flags;
        std::string caption;
        bool saveEnabled, saveAsEnabled, pocketChecked, pocketEnabled, smartEnabled;
        std::array<std::string, 4> edits;
    };
    Snapshot Take() const
    {
        return Snapshot{doc.Path(),
                        doc.GifBytes(),
                        doc.Frames(),
                        doc.WindowRect(),
                        doc.Flags(),
                        requests.caption,
                        requests.controls.saveEnabled,
                        requests.controls.saveAsEnabled,
                        requests.pocketChecked,
                        requests.pocketEnabled,
                        requests.smartEnabled,
                        requests.edits};
    }
    // A failed load leaves the document and the window exactly as they were.
    void ExpectUnchanged(const Snapshot& before) const
    {
        const Snapshot after = Take();
        EXPECT_EQ(after.path, before.path);
        EXPECT_EQ(after.gif, before.gif);
        EXPECT_EQ(after.frames, before.frames);
        EXPECT_EQ(after.window, before.window);
        EXPECT_EQ(after.flags, before.flags);
        EXPECT_EQ(after.caption, before.caption);
        EXPECT_EQ(after.saveEnabled, before.saveEnabled);
        EXPECT_EQ(after.saveAsEnabled, before.saveAsEnabled);
        EXPECT_EQ(after.pocketChecked, before.pocketChecked);
        EXPECT_EQ(after.pocketEnabled, before.pocketEnabled);
        EXPECT_EQ(after.smartEnabled, before.smartEnabled);
        EXPECT_EQ(after.edits, before.edits);
    }
    void ExpectNoDocument()
    {
        EXPECT_FALSE(doc.HasGifBytes());
        EXPECT_FALSE(doc.HasFrames());
        EXPECT_FALSE(doc.HasFlag(kFromTemplate));
        EXPECT_EQ(doc.Path(), "");
        EXPECT_EQ(requests.caption, "Orvane Caller ID JOV Tool");
        EXPECT_TRUE(requests.pocketEnabled);
        EXPECT_TRUE(requests.smartEnabled);
    }

    TempDir dir;
    CScriptedRequests requests;
    CTemplateDocument doc{requests};
};
