// The import dialog's small copy of the source picture: its size as shown, its frames' delays,
// the crop view's picture and the thumbnails, each made small as the frames are decoded.
#include "app/SourcePicture.h"

#include "support/BmpBuilder.h"
#include "support/GifBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(SourcePicture, AnAnimationsFramesAndAStillsRowsAreKeptSmall)
{
    const SourcePicture anim = ReadSourcePicture(gif::MakeGif(300, 100, 3));
    ASSERT_TRUE(anim.ok) << anim.reason;
    EXPECT_EQ(anim.width, 300);
    EXPECT_EQ(anim.height, 100);
    EXPECT_EQ(anim.frameCount, 3);
    EXPECT_EQ(anim.delays, (std::vector<int32_t>{10, 10, 10}));
    // Never enlarged; the thumbnails in their box, proportions kept.
    EXPECT_EQ(anim.view.width, 300);
    EXPECT_EQ(anim.view.height, 100);
    ASSERT_EQ(anim.thumbnails.size(), 3u);
    EXPECT_EQ(anim.thumbnails[2].width, kThumbnailWidth);
    EXPECT_EQ(anim.thumbnails[2].height, 27);
    EXPECT_EQ(anim.thumbnails[2].rgba.size(), size_t(kThumbnailWidth) * 27 * 4);

    const SourcePicture still = ReadSourcePicture(MakeBmp(1000, 500));
    ASSERT_TRUE(still.ok) << still.reason;
    EXPECT_EQ(still.width, 1000);
    EXPECT_EQ(still.view.width, kSourceViewWidth);
    EXPECT_EQ(still.view.height, 160);
    EXPECT_EQ(still.view.rgba[0], 0x80); // the bitmap's grey
    EXPECT_EQ(still.view.rgba[3], 255);

    const SourcePicture junk = ReadSourcePicture({1, 2, 3});
    EXPECT_FALSE(junk.ok);
    EXPECT_FALSE(junk.reason.empty());
    EXPECT_TRUE(junk.thumbnails.empty());
    EXPECT_FALSE(ReadSourcePicture(gif::MakeGif(300, 100, 3), [] { return true; }).ok);
}

} // namespace
