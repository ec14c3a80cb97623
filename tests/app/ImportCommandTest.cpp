// Import Picture and the files that reach the window without its dialog: the options the import
// dialog edits, OK adopting the import as Load GIF adopts a GIF, and every way out that leaves the
// document as it was.
#include "AppFixtures.h"
#include "app/Messages.h"
#include "app/PictureImport.h"
#include "support/BmpBuilder.h"

#include <functional>

namespace {

class ImportCommand : public DocumentTest
{
protected:
    void Import(const std::string& path)
    {
        requests.openPaths.push_back(path);
        doc.OnImportPicture();
    }
    // The import dialog, answered: OK after setting the options, or Cancel.
    void AnswerImport(bool ok, std::function<void(CPictureImport&)> set = {})
    {
        requests.imports.push_back([ok, set](CPictureImport& import) {
            if (set)
                set(import);
            return ok;
        });
    }
};

TEST(PictureImport, OptionsOnlyChangeWhatRunImportsAndAKeptRunLastsUntilTheyChange)
{
    // A wide grey picture, fitted once when read: to the closer shape.
    CPictureImport import("wide.bmp", MakeBmp(400, 100));
    ASSERT_TRUE(import.CanImport());
    ASSERT_EQ(import.Preview().frames.size(), 1u);
    EXPECT_EQ(import.Preview().info.platform, ImportPlatform::PocketPC);
    const uint8_t* fitted = import.Preview().frames[0].image.pixels.data();

    EXPECT_TRUE(import.SetPlatform(ImportPlatform::SmartPhone));
    EXPECT_FALSE(import.SetPlatform(ImportPlatform::SmartPhone));
    EXPECT_TRUE(import.SetMode(FitMode::Fit));
    Background red;
    red.transparent = false;
    red.red = 255;
    EXPECT_TRUE(import.SetBackground(red));
    EXPECT_FALSE(import.SetBackground(red));
    import.SetColors(1);
    EXPECT_EQ(import.Options().colors, 2);
    import.SetColors(999);
    EXPECT_EQ(import.Options().colors, 256);
    import.SetColors(4);
    import.SetDither(false);
    // Setting options does no work.
    EXPECT_EQ(import.Preview().frames[0].image.pixels.data(), fitted);

    const ImportResult result = import.Run();
    ASSERT_TRUE(result.Ok()) << result.reason;
    EXPECT_EQ(result.platform, ImportPlatform::SmartPhone);
    EXPECT_LE(result.colors, 4);

    // A run made elsewhere stands for the import until an option changes.
    ImportResult kept = result;
    kept.gif = {1, 2, 3};
    import.KeepResult(kept);
    import.SetColors(4);
    import.SetDither(false);
    EXPECT_EQ(import.Run().gif, kept.gif);
    import.SetColors(8);
    EXPECT_EQ(import.Run().platform, ImportPlatform::SmartPhone);
    EXPECT_NE(import.Run().gif, kept.gif);
}

TEST_F(ImportCommand, OkAdoptsTheImportExactlyAsLoadGifAdoptsAGif)
{
    LoadGif(File("pocket.gif", MakeGif(218, 172)));
    requests.answers.push_back(Answer::No); // the loaded GIF is unsaved
    const std::string photo = File("photo.bmp", MakeBmp(300, 200));
    AnswerImport(true, [](CPictureImport& import) {
        import.SetPlatform(ImportPlatform::SmartPhone);
        import.SetColors(16);
    });
    Import(photo);

    EXPECT_EQ(requests.questions.size(), 1u);
    EXPECT_EQ(requests.openFilters.back(), kPictureFilter);
    EXPECT_EQ(requests.importPaths, std::vector<std::string>{photo});
    EXPECT_TRUE(requests.errors.empty());
    EXPECT_EQ(doc.Path(), photo);
    EXPECT_EQ(requests.caption, "Untitled - Orvane Caller ID JOV Tool");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.HasFlag(kFromTemplate));
    EXPECT_FALSE(doc.IsPocketPC());
    EXPECT_FALSE(requests.pocketEnabled);
    EXPECT_TRUE(requests.controls.saveEnabled);
    EXPECT_LE(doc.Y() + doc.H(), 180);
    EXPECT_LE(doc.X() + doc.W(), 176);
    // The import told how far it got, from reading to writing, and closed its progress.
    ASSERT_FALSE(requests.progressTexts.empty());
    EXPECT_EQ(requests.progressTexts.front(), "Reading and fitting the picture...");
    EXPECT_EQ(requests.progressTexts.back(), "Writing the GIF...");
    EXPECT_FALSE(requests.progressOpen);
    // What Save will write is a GIF Load GIF takes as it is.
    GifLoad again = ReadGifBytes(doc.GifBytes());
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value->platform, &kSmartPhoneSpec);
}

TEST_F(ImportCommand, TheDialogStartsOnTheOpenTemplateAndItsWindowBecomesTheTemplates)
{
    const std::string photo = File("photo.bmp", MakeBmp(300, 200));
    // Nothing open: Auto, and no window of the document's.
    AnswerImport(false, [](CPictureImport& import) {
        EXPECT_EQ(import.Options().platform, ImportPlatform::Auto);
        EXPECT_FALSE(import.Window().has_value());
    });
    Import(photo);

    LoadGif(File("phone.gif", MakeGif(176, 180)));
    ASSERT_TRUE(doc.TrySetWindow(10, 20, 30, 40).empty());
    requests.answers.push_back(Answer::No);
    AnswerImport(true, [](CPictureImport& import) {
        EXPECT_EQ(import.Options().platform, ImportPlatform::SmartPhone);
        ASSERT_TRUE(import.Window().has_value());
        EXPECT_EQ(*import.Window(), (TransparentWindow{10, 20, 30, 40}));
        // Placed past Pocket PC's corner: pulled inside it.
        import.SetPlatform(ImportPlatform::PocketPC);
        import.SetWindow(TransparentWindow{200, 150, 60, 80});
    });
    Import(photo);
    EXPECT_TRUE(doc.IsPocketPC());
    EXPECT_EQ(doc.Window(), (TransparentWindow{158, 92, 60, 80}));
    EXPECT_EQ(requests.Edit(WindowField::X), "158");
    EXPECT_EQ(requests.Edit(WindowField::Y), "92");
}

TEST_F(ImportCommand, EveryWayOutLeavesTheDocumentAsItWas)
{
    const std::string photo = File("photo.bmp", MakeBmp(300, 200));
    const std::string junk = File("junk.png", {1, 2, 3, 4});
    const std::string missing = dir.Path("gone.png");
    struct Row
    {
        const char* name;
        Answer saveAnswer;     // to the question whether to save the loaded GIF
        std::string chosen;    // the file dialog's answer ("": cancelled); unused after Cancel
        bool importDialog;     // the import dialog opens (and is cancelled)
        int stopped;           // the user stops at the progress: 1 fitting, 2 importing (OK)
        std::string errorHead; // the message's start, or none
    };
    const Row rows[] = {
        {"save question cancelled", Answer::Cancel, photo, false, 0, ""},
        {"file dialog cancelled", Answer::No, "", false, 0, ""},
        {"import dialog cancelled", Answer::No, photo, true, 0, ""},
        {"stopped while fitting", Answer::No, photo, false, 1, ""},
        {"stopped while importing", Answer::No, photo, true, 2, ""},
        {"not a picture", Answer::No, junk, false, 0,
         "Unable to import file '" + junk + "'.\nnot a picture this tool can import"},
        {"missing file", Answer::No, missing, false, 0,
         "Unable to import file '" + missing + "'.\ncannot be read: No such file or directory"},
    };
    LoadGif(File("pocket.gif", MakeGif(218, 172)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Snapshot before = Take();
        requests.errors.clear();
        requests.importPaths.clear();
        requests.answers.push_back(row.saveAnswer);
        if (row.saveAnswer != Answer::Cancel)
            requests.openPaths.push_back(row.chosen);
        requests.progressTexts.clear();
        requests.stopAfterReports = row.stopped == 1 ? 0 : -1;
        if (row.importDialog) {
            // On OK, the import's next report is answered with a stop.
            const bool ok = row.stopped == 2;
            requests.imports.push_back([this, ok](CPictureImport&) {
                requests.stopAfterReports = static_cast<int>(requests.progressTexts.size());
                return ok;
            });
        }
        doc.OnImportPicture();
        EXPECT_FALSE(requests.progressOpen);
        ExpectUnchanged(before);
        EXPECT_EQ(requests.importPaths.size(), row.importDialog ? 1u : 0u);
        if (row.errorHead.empty()) {
            EXPECT_TRUE(requests.errors.empty());
        } else {
            ASSERT_EQ(requests.errors.size(), 1u);
            EXPECT_EQ(requests.errors[0].substr(0, row.errorHead.size()), row.errorHead)
                << requests.errors[0];
        }
        EXPECT_TRUE(requests.openPaths.empty());
    }
}

TEST_F(ImportCommand, AFileLoadGifRefusesGoesToTheImportWhenTheImporterReadsIt)
{
    struct Row
    {
        const char* name;
        std::string file;
        Bytes bytes;
        bool importDialog; // answered with OK
        bool refused;      // Load GIF's message is shown and nothing changes
        bool pocketPC;     // the platform of the picture taken: the open document's
    };
    const Row rows[] = {
        {"a GIF of a platform's size loads at once", "phone.gif", MakeGif(176, 180), false, false,
         false},
        {"a GIF of another size is imported", "wide.gif", MakeGif(300, 200), true, false, false},
        {"a picture in another format is imported", "tall.bmp", MakeBmp(100, 120), true, false,
         false},
        {"what the importer cannot read keeps Load GIF's message",
         "junk.gif",
         {1, 2, 3},
         false,
         true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = File(row.file, row.bytes);
        const std::string previous = doc.Path();
        if (doc.IsModified())
            requests.answers.push_back(Answer::No);
        requests.errors.clear();
        requests.importPaths.clear();
        if (row.importDialog)
            AnswerImport(true);
        doc.OpenPicture(path);
        EXPECT_EQ(requests.importPaths.size(), row.importDialog ? 1u : 0u);
        if (row.refused) {
            ASSERT_EQ(requests.errors.size(), 1u);
            EXPECT_EQ(requests.errors[0], FormatPathMessage(kMsgNotValidImage, path));
            EXPECT_EQ(doc.Path(), previous);
            continue;
        }
        EXPECT_TRUE(requests.errors.empty());
        EXPECT_EQ(doc.Path(), path);
        EXPECT_EQ(doc.IsPocketPC(), row.pocketPC);
        EXPECT_EQ(requests.caption, "Untitled - Orvane Caller ID JOV Tool");
    }
}

TEST_F(ImportCommand, LoadGifOffersTheImportForAPictureItRefusesThatTheImportReads)
{
    struct Row
    {
        const char* name;
        const char* file;
        Bytes bytes;
        const char* message; // Load GIF's own (the size message names no file)
        bool offered;        // the message has the Import button
        bool pressImport;
    };
    const Row rows[] = {
        {"a bitmap, imported", "photo.bmp", MakeBmp(300, 200), kMsgNotValidImage, true, true},
        // Offered from the head of the file, then read whole.
        {"a bitmap longer than what tells its format, imported", "large.bmp", MakeBmp(800, 600),
         kMsgNotValidImage, true, true},
        {"a GIF of another size, OK", "wide.gif", MakeGif(300, 200), kMsgImageSize, true, false},
        {"what the import cannot read either",
         "junk.gif",
         {1, 2, 3},
         kMsgNotValidImage,
         false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = File(row.file, row.bytes);
        const std::string previous = doc.Path();
        requests.errors.clear();
        requests.importOffers.clear();
        requests.importPaths.clear();
        if (doc.IsModified())
            requests.answers.push_back(Answer::No);
        requests.importOfferAnswers.push_back(row.pressImport);
        if (row.pressImport)
            AnswerImport(true);
        LoadGif(path);
        requests.importOfferAnswers.clear();
        ASSERT_EQ(requests.errors.size(), 1u);
        EXPECT_EQ(requests.errors[0], row.message == kMsgImageSize
                                          ? ImageSizeMessage()
                                          : FormatPathMessage(row.message, path));
        EXPECT_EQ(requests.importOffers.size(), row.offered ? 1u : 0u);
        EXPECT_EQ(requests.importPaths.size(), row.pressImport ? 1u : 0u);
        EXPECT_EQ(doc.Path(), row.pressImport ? path : previous);
    }
    EXPECT_TRUE(doc.HasGifBytes());
}

TEST_F(ImportCommand, ThePicturesHeadIsWhatTellsItsFormat)
{
    const Bytes large = MakeBmp(800, 600);
    ASSERT_GT(large.size(), kPictureDetectBytes);
    Bytes head;
    EXPECT_EQ(ReadPictureHead(File("large.bmp", large), &head), "");
    EXPECT_EQ(head, Bytes(large.begin(), large.begin() + kPictureDetectBytes));
    const Bytes small = MakeBmp(3, 2);
    EXPECT_EQ(ReadPictureHead(File("small.bmp", small), &head), "");
    EXPECT_EQ(head, small);
    EXPECT_EQ(ReadPictureHead(File("missing.bmp", small) + ".not", &head),
              "cannot be read: No such file or directory");
    EXPECT_TRUE(head.empty());
}

} // namespace
