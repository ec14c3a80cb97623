// Open JOV: which template files are accepted, where the window ends up, and that a refused file
// leaves the earlier document exactly as it was.
#include "AppFixtures.h"
#include "support/RowNames.h"

namespace {
enum class Outcome
{
    Accepted,
    Refused, // the container or its records: the earlier document stays
};

// For a refused row, window and pocketPC are not looked at; such rows carry kNone just to fill the
// field.
struct OpenCase
{
    const char* name;
    Bytes bytes;
    Outcome outcome;
    RECT window; // after fitting, when accepted
    bool pocketPC;
};

JOV_PRINT_ROW_NAME(OpenCase)

const Bytes kPocketGif = MakeGif(218, 172);
// Objects at namespace scope in one source file are initialised from top to bottom. Both GIFs must
// stay above kOpenCases, whose rows copy their bytes.
const Bytes kSmartGif = MakeGif(176, 180);

// Platform code 2 goes with the 218x172 image and code 1 with 176x180. End() is left to the
// caller, so that a row can append further records or leave the end marker out.
TemplateBuilder Pocket(int32_t l, int32_t t, int32_t r, int32_t b)
{
    TemplateBuilder file;
    file.Header().Platform(2).Window(l, t, r, b).Record(2, kPocketGif);
    return file;
}

// The file cut right after the image record's data: no padding, no end marker.
Bytes WithoutPadding(const TemplateBuilder& file)
{
    // Record data is filled up to a multiple of four. A size of 4n + 1 has 3 bytes of padding; for
    // a size of exactly 4n the outer % 4 turns 4 into 0, so nothing is cut. This works only while
    // the image is the last record and End() has not been called.
    Bytes bytes = file.Data();
    bytes.resize(bytes.size() - (4 - kPocketGif.size() % 4) % 4);
    return bytes;
}

const RECT kNone{0, 0, 0, 0};

// A window must not be empty or larger than the image. Its left must be below the image width, but
// its top may equal the height: at 172 it moves up to 171, at 173 it is refused. A window that
// runs over the right edge keeps its width, so 200..300 becomes 118..218. Order counts for damage:
// a bad window before the image ends the reading with the file incomplete, while one after
// platform, window and image is ignored together with what follows. A later image that is bad
// still refuses the file.
const OpenCase kOpenCases[] = {
    {"Standard",
     Pocket(79, 46, 139, 126).End().Data(),
     Outcome::Accepted,
     {79, 46, 139, 126},
     true},
    {"AnyOrder",
     TemplateBuilder().Header().Record(2, kSmartGif).Window(1, 2, 3, 4).Platform(1).End().Data(),
     Outcome::Accepted,
     {1, 2, 3, 4},
     false},
    {"PulledInsideOnTheRight",
     Pocket(200, 10, 300, 50).End().Data(),
     Outcome::Accepted,
     {118, 10, 218, 50},
     true},
    {"PocketPCLastPixelAndTopAtHeight",
     Pocket(217, 172, 218, 173).End().Data(),
     Outcome::Accepted,
     {217, 171, 218, 172},
     true},
    {"SmartPhoneTopAtHeight",
     TemplateBuilder()
         .Header()
         .Platform(1)
         .Window(0, 180, 10, 181)
         .Record(2, kSmartGif)
         .End()
         .Data(),
     Outcome::Accepted,
     {0, 179, 10, 180},
     false},
    {"UnknownTypesSkipped",
     TemplateBuilder()
         .Header()
         .Record(7, {1, 2, 3})
         .Platform(2)
         .Record(0x100, Bytes(9, 0xEE))
         .Window(5, 6, 7, 8)
         .Record(2, kPocketGif)
         .End()
         .Data(),
     Outcome::Accepted,
     {5, 6, 7, 8},
     true},
    {"LaterRecordsReplaceEarlierOnes",
     TemplateBuilder()
         .Header()
         .Platform(1)
         .Window(1, 1, 2, 2)
         .Record(2, kSmartGif)
         .Platform(2)
         .Window(3, 3, 4, 4)
         .Record(2, kPocketGif)
         .End()
         .Data(),
     Outcome::Accepted,
     {3, 3, 4, 4},
     true},
    {"BadWindowAfterTheImageKeepsTheGoodOne",
     Pocket(10, 10, 20, 20).Window(-1, 0, 5, 5).Platform(1).End().Data(),
     Outcome::Accepted,
     {10, 10, 20, 20},
     true},
    {"NoPaddingNoEndMarker",
     WithoutPadding(Pocket(0, 0, 1, 1)),
     Outcome::Accepted,
     {0, 0, 1, 1},
     true},
    {"DamagedRecordAfterEverything",
     Pocket(0, 0, 1, 1).Bytes({9, 0, 0, 0, 0xFF, 0, 0, 0, 1}).End().Data(),
     Outcome::Accepted,
     {0, 0, 1, 1},
     true},

    {"PocketPCLeftAtWidth", Pocket(218, 0, 219, 10).End().Data(), Outcome::Refused, kNone, true},
    {"SmartPhoneLeftAtWidth",
     TemplateBuilder()
         .Header()
         .Platform(1)
         .Window(176, 0, 177, 10)
         .Record(2, kSmartGif)
         .End()
         .Data(),
     Outcome::Refused, kNone, false},
    {"WindowWiderThanImage", Pocket(0, 0, 219, 10).End().Data(), Outcome::Refused, kNone, true},
    {"WindowTallerThanImage", Pocket(0, 0, 10, 173).End().Data(), Outcome::Refused, kNone, true},
    {"TopBelowTheImage", Pocket(0, 173, 10, 174).End().Data(), Outcome::Refused, kNone, true},
    {"EmptyWindow", Pocket(5, 5, 5, 10).End().Data(), Outcome::Refused, kNone, true},
    {"NegativeTop", Pocket(5, -1, 6, 10).End().Data(), Outcome::Refused, kNone, true},
    {"BadWindowStopsBeforeTheImage",
     TemplateBuilder()
         .Header()
         .Platform(2)
         .Window(1, 1, 2, 2)
         .Window(3, 3, 3, 3)
         .Record(2, kPocketGif)
         .End()
         .Data(),
     Outcome::Refused, kNone, true},
    {"UnknownPlatformCode",
     TemplateBuilder().Header().Platform(3).Window(1, 1, 2, 2).Record(2, kPocketGif).End().Data(),
     Outcome::Refused, kNone, true},
    {"ShortPlatformRecord",
     TemplateBuilder()
         .Header()
         .Record(1, {2, 0})
         .Window(1, 1, 2, 2)
         .Record(2, kPocketGif)
         .End()
         .Data(),
     Outcome::Refused, kNone, true},
    {"ShortWindowRecord",
     TemplateBuilder()
         .Header()
         .Platform(2)
         .Record(3, Bytes(8, 1))
         .Record(2, kPocketGif)
         .End()
         .Data(),
     Outcome::Refused, kNone, true},
    {"NoPlatform", TemplateBuilder().Header().Window(1, 1, 2, 2).Record(2, kPocketGif).End().Data(),
     Outcome::Refused, kNone, true},
    {"NoWindow", TemplateBuilder().Header().Platform(2).Record(2, kPocketGif).End().Data(),
     Outcome::Refused, kNone, true},
    {"NoImage", TemplateBuilder().Header().Platform(2).Window(1, 1, 2, 2).End().Data(),
     Outcome::Refused, kNone, true},
    {"OnlyTheHeader", TemplateBuilder().Header().Data(), Outcome::Refused, kNone, true},
    {"ImageIsABmp",
     TemplateBuilder()
         .Header()
         .Platform(2)
         .Window(1, 1, 2, 2)
         .Record(2, MakeBmp(218, 172))
         .End()
         .Data(),
     Outcome::Refused, kNone, true},
    {"ImageOfTheOtherPlatform",
     TemplateBuilder().Header().Platform(1).Window(1, 1, 2, 2).Record(2, kPocketGif).End().Data(),
     Outcome::Refused, kNone, true},
    {"BadLaterImageRefusesTheFile", Pocket(1, 1, 2, 2).Record(2, Bytes(40, 'x')).End().Data(),
     Outcome::Refused, kNone, true},

    {"NotAContainer", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     Outcome::Refused, kNone, true},
    {"EmptyFile", Bytes{}, Outcome::Refused, kNone, true},
    {"ShorterThanAHeader", Bytes(15, 0), Outcome::Refused, kNone, true},
    {"Version4098", TemplateBuilder().Header(4098).Platform(2).End().Data(), Outcome::Refused,
     kNone, true},
    {"WrongCheckWord",
     TemplateBuilder()
         .RawHeader(0x6B72626F, 4097, 0x12345678, 0x12345678)
         .Platform(2)
         .Window(1, 1, 2, 2)
         .Record(2, kPocketGif)
         .End()
         .Data(),
     Outcome::Refused, kNone, true},
};

class TemplateFiles : public DocumentTest, public ::testing::WithParamInterface<OpenCase>
{
};

// Each row is opened over a SmartPhone document. An accepted Pocket PC file must therefore switch
// the platform and its controls, and a refused file has something to damage.
TEST_P(TemplateFiles, AcceptsByTheRules)
{
    const OpenCase& c = GetParam();
    // An earlier SmartPhone document, with unsaved changes the user lets go.
    const std::string earlier = File("earlier.gif", kSmartGif);
    LoadGif(earlier);
    ASSERT_TRUE(doc.HasGifBytes());
    // Taken before the template is opened, and used only by the refused rows.
    const Snapshot before = Take();
    requests.answers.push_back(Answer::No);
    const std::string path = File("case.jov", c.bytes);
    OpenTemplate(path);
    EXPECT_EQ(requests.openFilters.back(), "Caller ID template files (*.jov)|*.jov||");

    switch (c.outcome) {
    case Outcome::Accepted:
        // The streamed part is evaluated only when the check fails, and then the list has at least
        // one entry to index.
        EXPECT_TRUE(requests.errors.empty()) << requests.errors[0];
        EXPECT_EQ(doc.WindowRect(), c.window);
        EXPECT_EQ(doc.IsPocketPC(), c.pocketPC);
        EXPECT_EQ(requests.pocketChecked, c.pocketPC);
        EXPECT_EQ(requests.smartEnabled, !c.pocketPC);
        EXPECT_TRUE(doc.HasFlag(kFromTemplate));
        // Unlike a loaded GIF, an opened template matches its file: nothing is unsaved, so Save is
        // off while Save As stays on, and the caption shows the file name instead of Untitled.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(requests.controls.saveEnabled);
        EXPECT_TRUE(requests.controls.saveAsEnabled);
        EXPECT_EQ(doc.Path(), path);
        EXPECT_EQ(requests.caption, "case.jov - Orvane Caller ID JOV Tool");
        // The stored image is kept byte for byte. In rows with two image records this also shows
        // that the later one won.
        EXPECT_EQ(doc.GifBytes(), c.pocketPC ? kPocketGif : kSmartGif);
        break;
    case Outcome::Refused:
        ASSERT_EQ(requests.errors.size(), 1u);
        // Every refusal shows this same sentence, whatever the cause. The cause is kept in the
        // detail of the load error, which RefusedTemplatesSayWhy reads.
        EXPECT_EQ(requests.errors[0], "File '" + path + "' is not a valid JOV file.");
        ExpectUnchanged(before);
        EXPECT_EQ(doc.Path(), earlier);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Open, TemplateFiles, ::testing::ValuesIn(kOpenCases), RowName());

// These files are read with ReadTemplateFile directly, because the message in the window does not
// tell one reason from another.
TEST_F(DocumentTest, RefusedTemplatesSayWhy)
{
    // Each row breaks one rule. A left of 218 lies just past the last column, 217; platform 1 is
    // paired with the Pocket PC image; the second window is empty and stops the reading. The
    // twenty zero bytes are longer than the 16-byte header, so they are refused for their content
    // and not for their length.
    const struct
    {
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {TemplateBuilder().Header().Window(1, 1, 2, 2).Record(2, kPocketGif).End().Data(),
         "no platform record"},
        {Pocket(218, 0, 219, 1).End().Data(), "does not fit the 218x172 image"},
        {TemplateBuilder()
             .Header()
             .Platform(1)
             .Window(1, 1, 2, 2)
             .Record(2, kPocketGif)
             .End()
             .Data(),
         "the image is 218x172"},
        {TemplateBuilder().Header().Platform(2).Window(1, 1, 2, 2).Window(0, 0, 0, 0).End().Data(),
         "reading stopped at a window record (0, 0, 0, 0)"},
        {Bytes(20, 0), "the container cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each row writes to the same name, so the file has to be read before the next turn.
        const TemplateLoad read = ReadTemplateFile(File("r.jov", c.bytes));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error.problem, LoadProblem::NotValidTemplate);
        // Only a part of the detail is compared, since it may say more around the reason. The full
        // text is printed on failure.
        EXPECT_NE(read.error.detail.find(c.reason), std::string::npos) << read.error.detail;
    }
}

// A template that is not there gets the same message as a damaged one, whereas a missing GIF is
// reported as a file that cannot be opened. The document is empty and unmodified, so no answer is
// queued.
TEST_F(DocumentTest, MissingTemplateFileLeavesTheDocument)
{
    OpenTemplate(dir.Path("absent.jov"));
    ASSERT_EQ(requests.errors.size(), 1u);
    EXPECT_EQ(requests.errors[0],
              "File '" + (dir.Path("absent.jov")) + "' is not a valid JOV file.");
    EXPECT_FALSE(doc.HasGifBytes());
}
} // namespace
