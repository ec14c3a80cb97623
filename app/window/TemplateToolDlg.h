// The main window: the controls laid out as the program's one dialog, the preview and the swatches
// painted from the document, and the window requests carried out in Qt. The window is thin: every
// button, edit, radio and timer tick goes straight to the template document, which calls back
// through CWindowRequests. Modal dialogs go through the injected CWindowPrompts, so tests run the
// real window without a dialog ever waiting.
//
// The window owns the document, the preview renderer and the animation timer for its whole life.
// Init must succeed before the window is shown; when a drawing resource cannot be made it reports
// the start-up error and the program ends.
#pragma once

#include "app/TemplateDocument.h"
#include "app/WindowRequests.h"
#include "app/window/FileOpening.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QRect>
#include <QTimer>

class CDibSurface;
class CPreviewFrame;
class CPreviewOverlay;
class CPreviewPicture;
class CSwatchFrame;
class CUpDownCtrl;
class CWindowPrompts;
class QCheckBox;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The control numbers of the main window.
enum ControlId : int
{
    IDC_PREVIEW_FRAME = 1000,
    IDC_EDIT_X = 1005,
    IDC_SPIN_X = 1006,
    IDC_EDIT_Y = 1007,
    IDC_SPIN_Y = 1008,
    IDC_EDIT_W = 1009,
    IDC_SPIN_W = 1010,
    IDC_EDIT_H = 1011,
    IDC_SPIN_H = 1012,
    IDC_OPEN_TEMPLATE = 1013,
    IDC_MERGE = 1014,
    IDC_SAVE = 1015,
    IDC_LOAD_GIF = 1016,
    IDC_ABOUT = 1017,
    IDC_SAVE_AS = 1018,
    IDC_PLAY = 1019,
    IDC_BACKGROUND = 1021,
    IDC_FOREGROUND = 1022,
    IDC_POCKET_PC = 1025,
    IDC_SMARTPHONE = 1026,
    IDC_IMPORT_PICTURE = 1027,
};

class CTemplateToolDlg final : public QDialog, public CWindowRequests
{
    Q_OBJECT

public:
    // prompts must outlive the window.
    explicit CTemplateToolDlg(CWindowPrompts& prompts, QWidget* parent = nullptr);
    ~CTemplateToolDlg() override;

    // Decodes the built-in sample photo into a surface; false when it cannot.
    using PhotoLoader = bool (*)(CDibSurface* out);

    // Makes the drawing resources (the preview picture, the sample photo through loadPhoto) and
    // runs the document's start-up. False, after the start-up error was shown, when a resource is
    // missing; the window must not be shown then.
    bool Init(PhotoLoader loadPhoto = nullptr);

    CTemplateDocument& Document() { return m_document; }
    const CTemplateDocument& Document() const { return m_document; }
    // A control by its number; null for a number the window does not have.
    QWidget* Control(int id) const;
    QRect ImageArea() const { return m_imageArea; }
    // The rendered preview; null before Init.
    const CPreviewPicture* Picture() const { return m_picture.get(); }
    bool IsTimerRunning() const { return m_timer.isActive(); }

    // The timer handler: timer kAnimationTimerId steps the animation; others are ignored.
    void OnTimer(int timerId);

    // Runs Load GIF or Open on path exactly as if the user had chosen it in the command's file
    // dialog, the question whether to save changes first; a picture that Load GIF refuses but the
    // importer reads goes to the import dialog. For a dropped file and the file named at start.
    void OpenFile(const std::string& path, FileCommand command);
    // The mouse and keyboard handling of the transparent window over the preview frame.
    CPreviewOverlay* Overlay() const { return m_overlay; }

    // On a screen whose available area (the title bar and the frame aside) is smaller than the
    // window, the controls keep their layout inside a scroll area and the window takes the size
    // the screen has room for; it may be enlarged again up to its own size. On a screen large
    // enough nothing changes. The constructor applies it for the window's screen.
    void FitToScreen(const QSize& available);
    // The scroll area of a small screen, or null.
    QScrollArea* ScrollArea() const { return m_scroll; }

    // CWindowRequests.
    std::string ChooseFileToOpen(const char* filter) override;
    std::string ChooseFileToSave(const std::string& defaultName, const char* defaultExtension,
                                 const char* filter) override;
    bool ChooseColour(Swatch swatch, uint32_t current, uint32_t* chosen) override;
    bool ChooseImportOptions(CPictureImport& import) override;
    bool ShowProgress(const std::string& text, int32_t done, int32_t total) override;
    void EndProgress() override;
    Answer Ask(const std::string& text) override;
    void ShowError(const std::string& text) override;
    bool ShowErrorOfferingImport(const std::string& text) override;
    void UpdateCaption() override;
    void UpdateControls() override;
    void SetPlatformRadios() override;
    void EnableBothPlatformRadios() override;
    void PlaceImageArea() override;
    void RedrawPreview() override;
    void RepaintSwatch(Swatch swatch) override;
    void SetSpinRange(WindowField field, int32_t lower, int32_t upper) override;
    void SetSpinPosition(WindowField field, int32_t position) override;
    void MoveFocusOffSave() override;
    void FocusPlayButton() override;
    void Beep() override;
    void StartTimer() override;
    void StopTimer() override;

public slots:
    // Enter and Escape never close the window; only the title bar's close does.
    void reject() override {}
    void accept() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    // The control that has the focus at start shows its focus ring from the start, not only once
    // the keyboard has moved the focus.
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A .gif or .jov file, or a picture to import, dropped anywhere on the window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void CreateCommandControls();
    void CreateFieldControls();
    void CreateSwatches();
    // Puts control at rect and, with a non-zero id, makes it Control(id).
    template <typename T> T* Place(int id, T* control, const QRect& rect);
    void ConnectControls();
    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, wherever the focus is in the window.
    void ConnectUndoKeys();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SetTabOrder();
    CUpDownCtrl* Spin(WindowField field) const;
    void RenderPreview();
    // Each edit and its up-down control tell the range allowed now, as a tooltip.
    void UpdateRangeTips();

    CWindowPrompts& m_prompts;
    CTemplateDocument m_document;
    std::unique_ptr<CPreviewPicture> m_picture;
    std::unique_ptr<CDibSurface> m_samplePhoto;
    QTimer m_timer;
    QRect m_imageArea;
    std::map<int, QWidget*> m_controls;

    QPushButton* m_loadGif = nullptr;
    QPushButton* m_openTemplate = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_about = nullptr;
    QPushButton* m_importPicture = nullptr;
    QRadioButton* m_pocketPC = nullptr;
    QRadioButton* m_smartPhone = nullptr;
    CPreviewFrame* m_previewFrame = nullptr;
    QPushButton* m_play = nullptr;
    QCheckBox* m_merge = nullptr;
    std::array<QLineEdit*, 4> m_edits{};
    std::array<CUpDownCtrl*, 4> m_spins{};
    CSwatchFrame* m_foreground = nullptr;
    CSwatchFrame* m_background = nullptr;
    CPreviewOverlay* m_overlay = nullptr;
    QScrollArea* m_scroll = nullptr;
    // A long task's progress while it runs; it takes the window's input, never waits.
    std::unique_ptr<QProgressDialog> m_progress;
    // The answer the next file-open dialog gives without opening (OpenFile).
    std::optional<std::string> m_presetOpenPath;
};
