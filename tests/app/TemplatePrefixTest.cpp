// Every prefix of a whole template file, read as Open reads it: up to the end of the image
// record's data each one is refused as not a valid template (none reads past its end, which the
// sanitizer build checks); from there on the padding and the end marker are optional, and each
// longer prefix is the same template.
#include "AppFixtures.h"
#include "app/PictureLoading.h"

#include <string>

namespace {

TEST(TemplatePrefixes, RefusedUntilTheImageDataEndsThenTheSameTemplate)
{
    TempDir dir;
    const Bytes gif = MakeGif(218, 172, 2);
    const Bytes whole = MakeTemplate(2, {79, 46, 139, 126}, gif);
    const size_t imageDataEnd = TemplateBuilder()
                                    .Header()
                                    .Platform(2)
                                    .Window(79, 46, 139, 126)
                                    .Record(2, gif, false)
                                    .Data()
                                    .size();
    ASSERT_LT(imageDataEnd, whole.size()) << "the GIF needs padding for the sweep to cover it";
    for (size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE("first " + std::to_string(n) + " bytes");
        const TemplateLoad load =
            ReadTemplateFile(dir.Write("cut.jov", Bytes(whole.begin(), whole.begin() + n)));
        if (n < imageDataEnd) {
            ASSERT_FALSE(load);
            EXPECT_EQ(load.error.problem, LoadProblem::NotValidTemplate) << load.error.detail;
            continue;
        }
        ASSERT_TRUE(load) << load.error.detail;
        EXPECT_EQ(load.value->window, (TransparentWindow{79, 46, 60, 80}));
        EXPECT_EQ(load.value->picture.bytes, gif);
        EXPECT_EQ(load.value->picture.frameSet->frameCount, 2);
    }
}

} // namespace
