// The import dialog: the options of an import (platform, fit mode, background, colours, dither,
// the window and whether it is cut) beside a preview of the template they make, which plays when
// the picture is animated. The preview is the import's own result: every change of an option
// starts the import again off the interface thread (CImportPreviewRunner), cancelling the run
// under way; the old preview stays, with a small progress bar, until the new one is ready. The
// size line tells the GIF's bytes and frames of the same run.
//
// The dialog writes each option into the CPictureImport it was given as the user changes it; on
// OK it writes the window too and hands over its last run, so the import need not run again. The
// timer only steps through the frames of the run shown, by each frame's own delay.
#pragma once

#include "app/ImportPreviewRunner.h"
#include "app/SourcePicture.h"
#include "template/Platforms.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QTimer>

class CCropView;
class CImportPreview;
class CPictureImport;
class CWindowPrompts;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QAbstractSpinBox;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QSpinBox;

// The size line of a GIF of bytes bytes and frames frames: "41 KB, 12 frames".
QString DescribeGifSize(size_t bytes, int frames);
// What an import within a number of bytes chose: "64 colours, lossy 6, every 2nd frame".
QString DescribeSizeChoice(const ImportResult& result);
// A small picture of the source (RGBA) turned by turn, as an image.
QImage TurnedImage(const PreviewImage& image, const PictureTurn& turn);
// The frames kept and their time: "frames 5 to 20 of 48, 1.6 s".
QString DescribeFrameRange(int first, int last, int count, int durationCs);
// Where playing stands: frame index (0-based) of the frames lasting delaysMs, "7/24, 0.84 s of
// 2.88 s" (the time at which the frame starts).
QString DescribePlayback(int index, const std::vector<int>& delaysMs);

class CImportDlg final : public QDialog
{
    Q_OBJECT

public:
    // import and prompts (for the colour chooser) must outlive the dialog.
    CImportDlg(CPictureImport& import, CWindowPrompts& prompts, QWidget* parent = nullptr);
    ~CImportDlg() override;

    QComboBox* PlatformBox() const { return m_platform; }
    QComboBox* ModeBox() const { return m_mode; }
    QCheckBox* TransparentBox() const { return m_transparent; }
    QPushButton* ColourButton() const { return m_colour; }
    QSpinBox* ColoursBox() const { return m_colours; }
    // "At most [ ] KB": the GIF's most kilobytes, 0 for no limit.
    QSpinBox* MaxKilobytesBox() const { return m_maxKilobytes; }
    QCheckBox* DitherBox() const { return m_dither; }
    QCheckBox* CutBox() const { return m_cut; }
    CCropView* CropView() const { return m_cropView; }
    QPushButton* ResetCropButton() const { return m_resetCrop; }
    QPushButton* PlayButton() const { return m_play; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QLabel* PlaybackLabel() const { return m_playback; }
    QComboBox* ZoomBox() const { return m_zoom; }
    QCheckBox* BeforeAfterBox() const { return m_beforeAfter; }
    // The source fitted without colour reduction, beside the result while Before and after is on.
    CImportPreview* BeforePreview() const { return m_before; }
    QPushButton* RotateLeftButton() const { return m_rotateLeft; }
    QPushButton* RotateRightButton() const { return m_rotateRight; }
    QPushButton* FlipHorizontalButton() const { return m_flipHorizontal; }
    QPushButton* FlipVerticalButton() const { return m_flipVertical; }
    QSpinBox* FirstFrameBox() const { return m_firstFrame; }
    QSpinBox* LastFrameBox() const { return m_lastFrame; }
    QLabel* FirstThumbnail() const { return m_firstThumbnail; }
    QLabel* LastThumbnail() const { return m_lastThumbnail; }
    QLabel* RangeLabel() const { return m_range; }
    QSpinBox* StepBox() const { return m_step; }
    QDoubleSpinBox* SpeedBox() const { return m_speed; }
    QSpinBox* LoopBox() const { return m_loop; }
    QComboBox* DirectionBox() const { return m_direction; }
    // A video clip's length, and the part of it taken.
    QLabel* ClipLengthLabel() const { return m_clipLength; }
    QDoubleSpinBox* ClipStartBox() const { return m_clipStart; }
    QDoubleSpinBox* ClipDurationBox() const { return m_clipDuration; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    CImportPreview* Preview() const { return m_preview; }
    QLabel* InfoLabel() const { return m_info; }
    QLabel* SizeLabel() const { return m_size; }
    QProgressBar* ProgressBar() const { return m_progress; }

    // Whether a run is under way whose result is not shown yet.
    bool IsBusy() const;
    // The import result shown (ok false with a reason when the options cannot make a template;
    // empty before the first run ends), and how many runs' results have been shown.
    const ImportResult& ShownResult() const { return m_shown; }
    int ResultsShown() const { return m_resultsShown; }
    // The window as the preview shows it, in the shown template's pixels.
    TransparentWindow Window() const;
    // Whether the source picture has been read for the crop view.
    bool HasSource() const { return m_source.ok; }

    // The preview's frames and the one shown.
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    int FrameIndex() const { return m_frameIndex; }
    bool IsPlaying() const { return m_playing; }
    // The timer's step: the next frame, wrapping to the first.
    void ShowNextFrame();
    // Play and pause; a step pauses and shows the frame before or after, wrapping.
    void TogglePlaying();
    void StepFrame(int delta);

public slots:
    void accept() override;

private:
    void CreateControls();
    // The runner of the import and where its results go.
    void CreateRunner();
    void CreateCropControls();
    void CreatePlaybackControls();
    void CreateFramingControls();
    // A button that waits for the picture: disabled until it is read, and never the default when
    // it has the focus, so that Enter stays OK's.
    QPushButton* NewPictureButton(const char* text);
    QLayout* LayOutFramingControls();
    void ConnectFramingControls();
    // A spin box's refused keystroke: the beep, and its range as a tooltip at once.
    void WatchRefusals(QAbstractSpinBox* box);
    // The turn buttons: a quarter turn either way, or a mirror.
    void Turn(int32_t degrees, bool flipHorizontal, bool flipVertical);
    // The frame controls from the source and the options: ranges, thumbnails, the kept time.
    void FollowFraming();
    void ApplyTiming();
    // The clip controls from the source read; a change of them reads the part taken again.
    void FollowClip();
    void ApplyClip();
    void ReadSource();
    void LayOutControls(QDialogButtonBox* buttons);
    void NameControls();
    void SetTabOrder();
    void ConnectControls();
    void OnChooseColour();
    void ApplyBackground();
    // After an option changed (changed true): a new run.
    void FollowOptions(bool changed);
    void StartRun();
    void ShowProgress();
    // A run's frames as images, made on the run's thread.
    struct ShownFrames
    {
        std::vector<QImage> frames;
        std::vector<int> delaysMs;
        std::vector<QImage> before;
    };
    // A run's result, on this thread: shown when it is the newest run's.
    void TakeRun(const std::shared_ptr<PreviewRun>& run, const ShownFrames& shown);
    void ShowFrame(int index);
    void UpdatePlayback();
    // The source picture read, on this thread.
    void TakeSource(const std::shared_ptr<SourcePicture>& source);
    // The crop view's picture: the source as the options turn it.
    void ShowSourceView();
    // The crop the view shows: the one chosen, else what the import keeps without one.
    CropRect ShownCrop() const;
    // The crop view's shape and rectangle after the mode or the platform changed.
    void FollowCropShape();
    void OnCropChanged(bool finished);
    void OnResetCrop();
    // The platform of the template shown, or the one the options will give before any is.
    const PlatformSpec& ShownPlatform() const;
    // The platform the options give (for Auto, the one chosen when the picture was read).
    const PlatformSpec& OptionsPlatform() const;
    // The window for platform: the one placed (fitted inside), else the centred default.
    TransparentWindow WindowFor(const PlatformSpec& platform) const;

    CPictureImport& m_import;
    CWindowPrompts& m_prompts;
    uint32_t m_colourRef = 0xFFFFFF; // the background colour when not transparent, 0x00BBGGRR
    ImportResult m_shown;
    uint64_t m_shownRun = 0;
    int m_resultsShown = 0;
    std::vector<QImage> m_frames;
    std::vector<QImage> m_beforeFrames;
    std::vector<int> m_delaysMs;
    int m_frameIndex = 0;
    bool m_playing = true;
    SourcePicture m_source;
    QTimer m_timer;
    QTimer m_progressTimer;
    // Last, so they are destroyed first: their threads end before anything they report to.
    std::unique_ptr<CImportPreviewRunner> m_runner;
    std::unique_ptr<CSourceReader> m_sourceReader;

    QComboBox* m_platform = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_transparent = nullptr;
    QPushButton* m_colour = nullptr;
    QSpinBox* m_colours = nullptr;
    QSpinBox* m_maxKilobytes = nullptr;
    QCheckBox* m_dither = nullptr;
    QCheckBox* m_cut = nullptr;
    CCropView* m_cropView = nullptr;
    QPushButton* m_resetCrop = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_playback = nullptr;
    QComboBox* m_zoom = nullptr;
    QCheckBox* m_beforeAfter = nullptr;
    CImportPreview* m_before = nullptr;
    CImportPreview* m_preview = nullptr;
    QPushButton* m_rotateLeft = nullptr;
    QPushButton* m_rotateRight = nullptr;
    QPushButton* m_flipHorizontal = nullptr;
    QPushButton* m_flipVertical = nullptr;
    QSpinBox* m_firstFrame = nullptr;
    QSpinBox* m_lastFrame = nullptr;
    QLabel* m_firstThumbnail = nullptr;
    QLabel* m_lastThumbnail = nullptr;
    QLabel* m_range = nullptr;
    QSpinBox* m_step = nullptr;
    QDoubleSpinBox* m_speed = nullptr;
    QSpinBox* m_loop = nullptr;
    QComboBox* m_direction = nullptr;
    QLabel* m_clipLength = nullptr;
    QDoubleSpinBox* m_clipStart = nullptr;
    QDoubleSpinBox* m_clipDuration = nullptr;
    QFormLayout* m_framingForm = nullptr;
    int m_rangeCount = 0; // the frame count the range controls were set for
    QLabel* m_info = nullptr;
    QLabel* m_size = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
