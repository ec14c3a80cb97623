// The import dialog's views beside its options: the crop view over the source picture, the
// player (play, pause, step, the frame and the time), the zoom and the before-and-after view.
#include "app/CropDrag.h"
#include "app/PictureImport.h"
#include "app/window/CropView.h"
#include "app/window/ImportDlg.h"
#include "app/window/ImportPreview.h"

#include <numeric>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Both texts have the same mnemonic, A, so the shortcut stays the same when UpdatePlayback swaps
// them.
const char kPlayText[] = "Pl&ay";
const char kPauseText[] = "P&ause";

} // namespace

// A small picture of the source turned as the options turn it.
QImage TurnedImage(const PreviewImage& image, const PictureTurn& turn)
{
    RgbaImage picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.pixels = image.rgba;
    const RgbaImage turned = TurnPicture(picture, turn);
    // This QImage only borrows the pixels of turned, which are gone when the function returns; the
    // copy gives the result its own.
    return QImage(turned.pixels.data(), turned.width, turned.height,
                  static_cast<qsizetype>(turned.RowBytes()), QImage::Format_RGBA8888)
        .copy();
}

QString DescribePlayback(int index, const std::vector<int>& delaysMs)
{
    const int count = static_cast<int>(delaysMs.size());
    const auto seconds = [](int ms) { return QString::number(ms / 1000.0, 'f', 2); };
    // The delays before the frame add up to its start, so the first starts at 0; the clamp keeps
    // the end of the sum inside the vector.
    const int start =
        std::accumulate(delaysMs.begin(), delaysMs.begin() + std::clamp(index, 0, count), 0);
    const int total = std::accumulate(delaysMs.begin(), delaysMs.end(), 0);
    // Delays of 100, 200 and 300 ms with index 2 give "3/3, 0.30 s of 0.60 s".
    return QStringLiteral("%1/%2, %3 s of %4 s")
        .arg(index + 1)
        .arg(count)
        .arg(seconds(start))
        .arg(seconds(total));
}

void CImportDlg::CreateCropControls()
{
    m_cropView = new CCropView(this);
    m_cropView->setEnabled(false);
    m_resetCrop = NewPictureButton("Re&set crop");
    connect(m_cropView, &CCropView::cropChanged, this,
            [this](bool finished) { OnCropChanged(finished); });
    connect(m_resetCrop, &QPushButton::clicked, this, [this] { OnResetCrop(); });
}

QPushButton* CImportDlg::NewPictureButton(const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setAutoDefault(false);
    button->setEnabled(false);
    return button;
}

void CImportDlg::CreatePlaybackControls()
{
    m_back = NewPictureButton("&<");
    m_play = NewPictureButton(kPauseText);
    m_next = NewPictureButton("&>");
    m_playback = new QLabel(this);
    m_playback->setTextFormat(Qt::PlainText);
    m_zoom = new QComboBox(this);
    // The zoom is the item's index plus one, so the items have to run upwards from 1× without a
    // gap.
    m_zoom->addItems({QStringLiteral("1×"), QStringLiteral("2×"), QStringLiteral("3×")});
    m_beforeAfter = new QCheckBox(QStringLiteral("&Before and after"), this);
    connect(m_back, &QPushButton::clicked, this, [this] { StepFrame(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { StepFrame(1); });
    connect(m_play, &QPushButton::clicked, this, [this] { TogglePlaying(); });
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_preview->SetZoom(index + 1);
        m_before->SetZoom(index + 1);
        adjustSize();
    });
    connect(m_beforeAfter, &QCheckBox::toggled, this, [this](bool on) {
        m_before->setVisible(on);
        // Set before StartRun, so that the run started below already knows the fitted frames are
        // wanted. Frames kept from an earlier run are shown without a new one.
        m_runner->SetWantFitted(on);
        if (on && m_beforeFrames.empty())
            StartRun();
        ShowFrame(m_frameIndex);
        adjustSize();
    });
}

// Playing, stepping and new results all come through here, so the image, the timer and the
// playback line stay in step. The index must lie within m_frames unless that is empty.
void CImportDlg::ShowFrame(int index)
{
    m_frameIndex = index;
    m_timer.stop();
    if (m_frames.empty()) {
        m_preview->SetImage(QImage());
        m_before->SetImage(QImage());
        UpdatePlayback();
        return;
    }
    m_preview->SetImage(m_frames[static_cast<size_t>(index)]);
    // The before view can have fewer frames than the result; past its end it holds its last one,
    // so with 10 of them index 12 shows index 9.
    if (!m_beforeFrames.empty())
        m_before->SetImage(m_beforeFrames[std::min(m_beforeFrames.size() - 1, size_t(index))]);
    // Each frame starts the timer anew with its own delay. Paused, or with a single frame, it
    // stays stopped from above.
    if (m_playing && m_frames.size() > 1)
        m_timer.start(m_delaysMs[static_cast<size_t>(index)]);
    UpdatePlayback();
}

void CImportDlg::ShowNextFrame()
{
    // Also keeps the remainder below from dividing by zero.
    if (m_frames.empty())
        return;
    ShowFrame((m_frameIndex + 1) % FrameCount());
}

void CImportDlg::TogglePlaying()
{
    m_playing = !m_playing;
    // Showing the same frame again is what starts or stops the timer and changes the button's
    // text; on resuming, the frame gets its full delay again.
    ShowFrame(m_frameIndex);
}

void CImportDlg::StepFrame(int delta)
{
    if (m_frames.empty())
        return;
    // Before ShowFrame, which would otherwise start the timer again.
    m_playing = false;
    const int count = FrameCount();
    // The remainder of a negative number is negative in C++, hence the second one: from index 0 of
    // 24, a step of -1 gives -1, then 23.
    ShowFrame(((m_frameIndex + delta) % count + count) % count);
}

void CImportDlg::UpdatePlayback()
{
    const bool animated = m_frames.size() > 1;
    m_play->setText(QString::fromUtf8(m_playing ? kPauseText : kPlayText));
    for (QPushButton* b : {m_back, m_play, m_next})
        b->setEnabled(animated);
    m_playback->setText(animated ? DescribePlayback(m_frameIndex, m_delaysMs) : QString());
}

void CImportDlg::TakeSource(const std::shared_ptr<SourcePicture>& source)
{
    m_source = std::move(*source);
    // After a failed read the controls keep the state they had, so when the first read fails they
    // stay disabled.
    if (!m_source.ok)
        return;
    // The picture and its size come first, because FollowCropShape then sets a crop measured in
    // them.
    ShowSourceView();
    m_cropView->setEnabled(true);
    m_resetCrop->setEnabled(true);
    for (QPushButton* b : {m_rotateLeft, m_rotateRight, m_flipHorizontal, m_flipVertical})
        b->setEnabled(true);
    FollowCropShape();
    FollowFraming();
    FollowClip();
}

void CImportDlg::ShowSourceView()
{
    const PictureTurn& turn = m_import.Options().turn;
    int32_t width = 0;
    int32_t height = 0;
    TurnedSize(turn, m_source.width, m_source.height, &width, &height);
    // The full turned size goes along with the small image, because crops are counted in the
    // source's pixels and not in the image's.
    m_cropView->SetPicture(TurnedImage(m_source.view, turn), width, height);
}

const PlatformSpec& CImportDlg::OptionsPlatform() const
{
    // Unlike ShownPlatform, this does not look at the result shown, so the crop's shape follows a
    // newly chosen platform before its run ends.
    const PlatformSpec* spec = ImportPlatformSpec(m_import.RunPlatform());
    return spec != nullptr ? *spec : kPocketPCSpec;
}

CropRect CImportDlg::ShownCrop() const
{
    if (m_import.Options().crop)
        return *m_import.Options().crop;
    int32_t width = 0;
    int32_t height = 0;
    TurnedSize(m_import.Options().turn, m_source.width, m_source.height, &width, &height);
    // The shape is read from the view, so SetAspect has to be called before this when the mode or
    // platform changes.
    return CentredCrop(width, height, m_cropView->Aspect());
}

void CImportDlg::FollowCropShape()
{
    if (!m_source.ok)
        return;
    const PlatformSpec& platform = OptionsPlatform();
    const bool locked = m_import.Options().mode == FitMode::Fill;
    // An aspect of 0 leaves the shape free; only Fill ties it to the platform's.
    m_cropView->SetAspect(locked ? double(platform.width) / double(platform.height) : 0.0);
    // A crop chosen before keeps its middle and takes the shape Fill would cut it to anyway.
    if (locked && m_import.Options().crop) {
        const CropRect chosen = *m_import.Options().crop;
        // Centred within the chosen crop's own size first, then moved to its place: for a square
        // shape, 200 × 100 at (10, 20) gives 100 × 100 at (50, 0), which becomes (60, 20).
        CropRect shaped = CentredCrop(chosen.w, chosen.h, m_cropView->Aspect());
        shaped.x += chosen.x;
        shaped.y += chosen.y;
        // A crop that already has the shape starts no run, so reading a source does not by itself
        // import again.
        if (shaped != chosen) {
            m_import.SetCrop(shaped);
            StartRun();
        }
    }
    m_cropView->SetCrop(ShownCrop());
}

void CImportDlg::OnCropChanged(bool)
{
    // The preview follows at once: each change starts a run, cancelling the one before.
    const CropRect crop = m_cropView->Crop();
    // An empty option differs from any crop, so the first drag counts as a change; a signal that
    // repeats the stored crop starts no run.
    if (m_import.Options().crop == crop)
        return;
    m_import.SetCrop(crop);
    StartRun();
}

void CImportDlg::OnResetCrop()
{
    if (!m_import.Options().crop)
        return;
    m_import.SetCrop(std::nullopt);
    // After the option is cleared, so that ShownCrop gives the centred default and not the crop
    // being dropped.
    m_cropView->SetCrop(ShownCrop());
    StartRun();
}
