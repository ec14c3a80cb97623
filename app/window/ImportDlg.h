// The import dialog: the options of an import (platform, fit mode, background, colours, dither)
// beside a live preview of the picture fitted by them, which plays when the picture is animated.
// The dialog writes each option into the CPictureImport it was given as the user changes it and
// shows the preview that import fitted; it never runs the import itself. OK is offered only while
// the picture fits; the caller reads the options after OK.
//
// The preview's frames are made into images once per change of a fitting option; the timer only
// steps through them, by each frame's own delay.
#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QTimer>

class CPictureImport;
class CWindowPrompts;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The fitted picture at one image pixel per pixel, over a chequered ground where it is
// transparent, centred in room for either platform's size.
class CImportPreview final : public QWidget
{
public:
    explicit CImportPreview(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

class CImportDlg final : public QDialog
{
    Q_OBJECT

public:
    // import and prompts (for the colour chooser) must outlive the dialog.
    CImportDlg(CPictureImport& import, CWindowPrompts& prompts, QWidget* parent = nullptr);

    QComboBox* PlatformBox() const { return m_platform; }
    QComboBox* ModeBox() const { return m_mode; }
    QCheckBox* TransparentBox() const { return m_transparent; }
    QPushButton* ColourButton() const { return m_colour; }
    QSpinBox* ColoursBox() const { return m_colours; }
    QCheckBox* DitherBox() const { return m_dither; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    CImportPreview* Preview() const { return m_preview; }
    QLabel* InfoLabel() const { return m_info; }

    // The preview's frames and the one shown.
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    int FrameIndex() const { return m_frameIndex; }
    bool IsPlaying() const { return m_timer.isActive(); }
    // The timer's step: the next frame, wrapping to the first.
    void ShowNextFrame();

private:
    void CreateControls();
    void LayOutControls(QDialogButtonBox* buttons);
    void NameControls();
    void ConnectControls();
    void OnChooseColour();
    void ApplyBackground();
    // After a fitting option changed (refitted true): the frames, the text and OK follow.
    void FollowPreview(bool refitted);
    void ShowFrame(int index);

    CPictureImport& m_import;
    CWindowPrompts& m_prompts;
    uint32_t m_colourRef = 0xFFFFFF; // the background colour when not transparent, 0x00BBGGRR
    std::vector<QImage> m_frames;
    std::vector<int> m_delaysMs;
    int m_frameIndex = 0;
    QTimer m_timer;

    QComboBox* m_platform = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_transparent = nullptr;
    QPushButton* m_colour = nullptr;
    QSpinBox* m_colours = nullptr;
    QCheckBox* m_dither = nullptr;
    CImportPreview* m_preview = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
