// The editing rules the window delegates: the X, Y, W, H keystrokes, the platform radios, Play
// and the timer, merge and the colours, and the control state they lead to.
#include "AppFixtures.h"
#include "support/RowNames.h"

namespace {
// The limit is on the value, not on the number of digits: twenty digits with leading zeros still
// give 12, while 2147483648, one above INT32_MAX, is refused.
TEST(ParseEditNumber, AcceptsOnlyPlainDigitsBelow2To31)
{
    const struct
    {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"158", true, 158},
        {"007", true, 7},
        {"2147483647", true, INT32_MAX},
        {"00000000000000000012", true, 12},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1a", false, 0},
        {"0x10", false, 0},
        {"\xd9\xa3", false, 0}, // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, which no row expects, so an accepted row passes only if the parser really
        // stored a number. For refused rows the output is not checked, and the 0 in the table is
        // only a filler.
        int32_t value = -1;
        EXPECT_EQ(ParseEditNumber(c.text, &value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(DocumentTest, StartsWithTheCentredSamplePhotoWindow)
{
    // A window of 60 x 80 centred on the 218 x 172 screen: (218 - 60) / 2 = 79 and (172 - 80) / 2
    // = 46. Right and bottom are exclusive, so they are 79 + 60 = 139 and 46 + 80 = 126.
    EXPECT_EQ(doc.WindowRect(), (RECT{79, 46, 139, 126}));
    EXPECT_EQ(requests.edits, (std::array<std::string, 4>{"79", "46", "60", "80"}));
    // The spin limits, in the order X, Y, W, H, are the plain screen size. They are wider than
    // what a keystroke may store, which also depends on the other values: X stops at 158 here, not
    // at 218.
    EXPECT_EQ(requests.spinUpper, (std::array<int32_t, 4>{218, 172, 218, 172}));
    EXPECT_TRUE(doc.HasFlag(kInitialised));
    // Compares the whole flag word, so a further flag set at start-up fails here.
    EXPECT_EQ(doc.Flags(), kInitialised | kPocketPC);
    EXPECT_EQ(doc.ForegroundColour(), 0x000000u);
    EXPECT_EQ(doc.BackgroundColour(), 0xFFFFFFu);
    EXPECT_EQ(doc.Caption(), "Orvane Caller ID JOV Tool");
    const ControlState& s = requests.controls;
    EXPECT_FALSE(s.saveEnabled);
    EXPECT_FALSE(s.saveAsEnabled);
    EXPECT_FALSE(s.playEnabled);
    EXPECT_TRUE(s.editsEnabled);
    EXPECT_STREQ(s.playLabel, "&Play");
}

// One row of the keystroke table. The optional typedX stands last with a default, so rows that
// keep X at 79 can leave it out.
struct KeystrokeCase
{
    const char* name;
    WindowField field;
    const char* typed;
    RECT expected;                // the window afterwards
    int beeps;                    // keystrokes refused
    const char* typedX = nullptr; // typed into X first, when given
};

JOV_PRINT_ROW_NAME(KeystrokeCase)

class Keystrokes : public DocumentTest, public ::testing::WithParamInterface<KeystrokeCase>
{
};

// Each case starts from the Pocket PC window 60 x 80 at 79, 46 and types its text key by key.
TEST_P(Keystrokes, AreJudgedOneByOne)
{
    const KeystrokeCase& c = GetParam();
    // Keystrokes refused here would count in the beeps as well; the rows that use this type "0",
    // which is accepted.
    if (c.typedX != nullptr)
        requests.Type(WindowField::X, c.typedX);
    requests.Type(c.field, c.typed);
    EXPECT_EQ(doc.WindowRect(), c.expected);
    // A refused value is put back: the edit always shows what is stored.
    EXPECT_EQ(requests.Edit(c.field), std::to_string(doc.Field(c.field)));
    // Each refused keystroke is heard, and changes nothing there is to save.
    EXPECT_EQ(requests.beeps, c.beeps);
}

// The prefixes matter, because each key is judged on the text so far. For X "159", 1 and 15 are
// stored, then 159 + 60 = 219 passes 218 and is refused, leaving 15. For W "4294967297", 4 and 42
// are stored and 429 is refused; the edit returns to 42, so each of the remaining digits makes
// another number that is too wide, which gives 8 beeps and a right edge of 79 + 42 = 121.
INSTANTIATE_TEST_SUITE_P(
    Edits, Keystrokes,
    ::testing::Values(
        KeystrokeCase{"ZeroWidthRefused", WindowField::W, "0", {79, 46, 139, 126}, 1},
        KeystrokeCase{"ZeroHeightRefused", WindowField::H, "0", {79, 46, 139, 126}, 1},
        KeystrokeCase{"X158Fits", WindowField::X, "158", {158, 46, 218, 126}, 0},
        KeystrokeCase{"X159TooFarRight", WindowField::X, "159", {15, 46, 75, 126}, 1},
        KeystrokeCase{"X100PassesThrough1And10", WindowField::X, "100", {100, 46, 160, 126}, 0},
        KeystrokeCase{"Y92Fits", WindowField::Y, "92", {79, 92, 139, 172}, 0},
        KeystrokeCase{"Y93TooLow", WindowField::Y, "93", {79, 9, 139, 89}, 1},
        KeystrokeCase{"W139Fits", WindowField::W, "139", {79, 46, 218, 126}, 0},
        KeystrokeCase{"W140TooWide", WindowField::W, "140", {79, 46, 93, 126}, 1},
        KeystrokeCase{"H126Fits", WindowField::H, "126", {79, 46, 139, 172}, 0},
        // The whole width fits only at the left edge.
        KeystrokeCase{"W218FitsAtX0", WindowField::W, "218", {0, 46, 218, 126}, 0, "0"},
        KeystrokeCase{"W219TooWideAtX0", WindowField::W, "219", {0, 46, 21, 126}, 1, "0"},
        KeystrokeCase{"LettersRefused", WindowField::X, "a", {79, 46, 139, 126}, 1},
        KeystrokeCase{"HugeNumberRefused", WindowField::W, "4294967297", {79, 46, 121, 126}, 8}),
    RowName());

TEST_F(DocumentTest, RangeTipsFollowTheOtherValuesAndThePlatform)
{
    // Asks the document again at each call, so the same lambda shows the ranges after each change
    // below.
    const auto tips = [this] {
        return std::array<std::string, 4>{
            doc.AllowedRangeText(WindowField::X), doc.AllowedRangeText(WindowField::Y),
            doc.AllowedRangeText(WindowField::W), doc.AllowedRangeText(WindowField::H)};
    };
    // Each upper limit is the screen size less the other value on that axis: X 218 - 60, Y 172 -
    // 80, W 218 - 79, H 172 - 46. Positions start at 0, sizes at 1.
    EXPECT_EQ(tips(), (std::array<std::string, 4>{"X: 0 to 158", "Y: 0 to 92", "W: 1 to 139",
                                                  "H: 1 to 126"}));
    requests.Type(WindowField::X, "100");
    requests.Type(WindowField::H, "20");
    // A value does not narrow its own range: X 100 lowers only W, to 218 - 100 = 118, and H 20
    // raises only Y, to 172 - 20 = 152.
    EXPECT_EQ(tips(), (std::array<std::string, 4>{"X: 0 to 158", "Y: 0 to 152", "W: 1 to 118",
                                                  "H: 1 to 126"}));
    doc.ApplyPlatform(false); // SmartPhone: X 100 + W 60 fits 176
    // The same sums on a screen of 176 x 180: X 176 - 60, Y 180 - 20, W 176 - 100, H 180 - 46.
    EXPECT_EQ(tips(), (std::array<std::string, 4>{"X: 0 to 116", "Y: 0 to 160", "W: 1 to 76",
                                                  "H: 1 to 134"}));
}

TEST_F(DocumentTest, ARefusedKeystrokeLeavesAnOpenedTemplateUnmodified)
{
    OpenTemplate(File("t.jov", MakeTemplate(2, {1, 1, 2, 2}, MakeGif(218, 172))));
    // The checks at the end mean something only if the document starts out unmodified.
    ASSERT_FALSE(doc.IsModified());
    requests.Type(WindowField::W, "0");
    requests.Type(WindowField::H, "0");
    EXPECT_EQ(requests.beeps, 2);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(requests.controls.saveEnabled);
}

TEST_F(DocumentTest, AcceptedKeystrokesMarkOnlyALoadedDocumentModified)
{
    requests.Type(WindowField::X, "10");
    EXPECT_EQ(doc.X(), 10);
    EXPECT_FALSE(doc.IsModified()); // nothing loaded: nothing to save

    OpenTemplate(File("t.jov", MakeTemplate(2, {1, 1, 2, 2}, MakeGif(218, 172))));
    ASSERT_FALSE(doc.IsModified());
    // A single key, so exactly one change is made; it fits, as Y 1 + H 9 is far below 172.
    requests.Type(WindowField::H, "9");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(requests.controls.saveEnabled);
}

// Uses a plain TEST because the fixture's SetUp calls StartUp, and this case needs the document
// before that. The link from the requests to the document is therefore made by hand.
TEST(DocumentStartUp, EditsAreIgnoredBeforeInitialised)
{
    CScriptedRequests requests;
    CTemplateDocument doc(requests);
    requests.document = &doc;
    doc.OnChangeX("3");
    doc.OnChangeW("0");
    // The window already has its starting values here, before StartUp has run.
    EXPECT_EQ(doc.WindowRect(), (RECT{79, 46, 139, 126}));
    EXPECT_EQ(requests.Edit(WindowField::W), ""); // not even put back
}

TEST_F(DocumentTest, SwitchingPlatformFitsTheWindow)
{
    requests.Type(WindowField::X, "150");
    requests.Type(WindowField::Y, "80");
    ASSERT_EQ(doc.WindowRect(), (RECT{150, 80, 210, 160}));
    doc.ApplyPlatform(false);
    // The window is moved, not shrunk: 150 + 60 passes 176, so X becomes 176 - 60 = 116. Y stays,
    // since 80 + 80 is within 180.
    EXPECT_EQ(doc.WindowRect(), (RECT{116, 80, 176, 160}));
    EXPECT_EQ(requests.Edit(WindowField::X), "116");
    EXPECT_EQ(requests.spinUpper, (std::array<int32_t, 4>{176, 180, 176, 180}));

    // Exactly fills the height, 80 + 100 = 180, so the switch back to a height of 172 has to move
    // Y up to 72. X stays at 116; the earlier 150 is not restored.
    requests.Type(WindowField::H, "100");
    ASSERT_EQ(doc.H(), 100);
    doc.ApplyPlatform(true);
    EXPECT_EQ(doc.WindowRect(), (RECT{116, 72, 176, 172}));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DocumentTest, ThreeFramesPlayOneTwoZeroOneAndStopReturnsToZero)
{
    LoadGif(File("three.gif", MakeGif(218, 172, 3)));
    ASSERT_EQ(doc.FrameCount(), 3);
    EXPECT_TRUE(requests.controls.playEnabled);
    doc.TogglePlay();
    EXPECT_TRUE(doc.IsPlaying());
    EXPECT_TRUE(requests.timerRunning);
    EXPECT_STREQ(requests.controls.playLabel, "Sto&p");
    EXPECT_FALSE(requests.controls.editsEnabled);
    std::vector<int32_t> seen;
    // Four ticks over three frames show the wrap to 0, and they end on frame 1, so the later check
    // for index 0 proves that stopping resets it.
    for (int i = 0; i < 4; ++i) {
        doc.OnTimer();
        seen.push_back(doc.FrameIndex());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));
    doc.TogglePlay();
    EXPECT_FALSE(doc.IsPlaying());
    EXPECT_FALSE(requests.timerRunning);
    EXPECT_EQ(doc.FrameIndex(), 0);
    EXPECT_STREQ(requests.controls.playLabel, "&Play");
    EXPECT_TRUE(requests.controls.editsEnabled);
}

TEST_F(DocumentTest, CommandsStopPlayingFirst)
{
    LoadGif(File("three.gif", MakeGif(218, 172, 3)));
    doc.TogglePlay();
    doc.OnTimer();
    // Answers the question about saving the loaded GIF. The command goes no further, yet playing
    // has already stopped, and the document remains for the second half.
    requests.answers.push_back(Answer::Cancel);
    doc.OnLoadGif();
    EXPECT_FALSE(doc.IsPlaying());
    EXPECT_FALSE(requests.timerRunning);
    EXPECT_EQ(doc.FrameIndex(), 0);

    doc.TogglePlay();
    // An empty path stands for a cancelled dialog.
    requests.savePaths.push_back("");
    doc.OnSaveAs();
    EXPECT_FALSE(doc.IsPlaying());
    EXPECT_FALSE(requests.timerRunning);
}

TEST_F(DocumentTest, OneFrameCannotPlay)
{
    LoadGif(File("one.gif", MakeGif(176, 180, 1)));
    EXPECT_FALSE(requests.controls.playEnabled);
    EXPECT_STREQ(requests.controls.playLabel, "&Play");
}

TEST_F(DocumentTest, ColoursAndMergeNeverMarkModified)
{
    // The picture has two frames because TogglePlay below needs more than one to play.
    OpenTemplate(File("t.jov", TemplateBuilder()
                                   .Header()
                                   .Platform(2)
                                   .Window(1, 1, 2, 2)
                                   .Record(2, MakeGif(218, 172, 2))
                                   .End()
                                   .Data()));
    requests.colours.push_back(0x00123456);
    doc.OnChooseColour(Swatch::Background);
    EXPECT_EQ(doc.BackgroundColour(), 0x123456u);
    // The queue of colours is empty by now, which stands for a cancelled dialog.
    doc.OnChooseColour(Swatch::Foreground); // cancelled
    EXPECT_EQ(doc.ForegroundColour(), 0x000000u);
    doc.OnMerge(true);
    EXPECT_TRUE(doc.HasFlag(kMerge));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(requests.controls.saveEnabled);

    // While playing the swatches ignore clicks.
    doc.TogglePlay();
    requests.colours.push_back(0x00ABCDEF);
    doc.OnChooseColour(Swatch::Foreground);
    EXPECT_EQ(doc.ForegroundColour(), 0x000000u);
    // The queued colour is still there, so the click was dropped before a colour was asked for,
    // not merely ignored afterwards.
    EXPECT_EQ(requests.colours.size(), 1u);
}
} // namespace
