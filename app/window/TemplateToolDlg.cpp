// The main window: layout, the window requests, and the routing of the controls to the document.
#include "app/window/TemplateToolDlg.h"

#include "app/Messages.h"
#include "app/PreviewRenderer.h"
#include "app/SamplePhoto.h"
#include "app/window/Accessibility.h"
#include "app/window/DialogFont.h"
#include "app/window/DialogUnits.h"
#include "app/window/FrameControls.h"
#include "app/window/PreviewOverlay.h"
#include "app/window/QtPrompts.h"
#include "app/window/Resources.h"
#include "app/window/UpDownCtrl.h"
#include "app/window/WindowPrompts.h"
#include "imaging/render/DibSurface.h"

#include <algorithm>
#include <new>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 242;  // dialog units
constexpr int kClientHeight = 244; // dialog units
// The smallest a window on a small screen may be made, in pixels.
constexpr int kMinimumSide = 120;

size_t FieldIndex(WindowField field)
{
    return static_cast<size_t>(field);
}

} // namespace

CTemplateToolDlg::CTemplateToolDlg(CWindowPrompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_prompts(prompts)
    , m_document(*this)
{
    setWindowTitle(QString::fromUtf8(kAppTitle));
    // A fixed dialog with a close box and no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(DluToPixelX(kClientWidth), DluToPixelY(kClientHeight));
    setWindowIcon(LoadWindowIcon());

    CreateControls();
    ApplyDialogFont(this);
    ConnectControls();
    ConnectUndoKeys();
    m_overlay = new CPreviewOverlay(*this, *m_previewFrame);
    SetTabOrder();
    NameControls(*this);
    setAcceptDrops(true);
    if (const QScreen* where = screen())
        FitToScreen(where->availableGeometry().size());

    m_timer.setInterval(kAnimationPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kAnimationTimerId); });
}

CTemplateToolDlg::~CTemplateToolDlg()
{
    m_timer.stop();
    m_document.ResetDocument();
}

// Controls are created in the order of the dialog's resource, which is also their tab order and
// their stacking order (the group box lies beneath the labels and edits inside it).
void CTemplateToolDlg::CreateControls()
{
    CreateCommandControls();
    CreateFieldControls();
    CreateSwatches();
}

template <typename T> T* CTemplateToolDlg::Place(int id, T* control, const QRect& rect)
{
    control->setGeometry(rect);
    if (id != 0) {
        m_controls[id] = control;
    }
    return control;
}

void CTemplateToolDlg::CreateCommandControls()
{
    auto button = [this](int id, const char* text, const QRect& rect) {
        auto* b = Place(id, new QPushButton(QString::fromUtf8(text), this), rect);
        // The window has no default button: Enter neither presses the focused button nor any
        // other (Space does, as on every button).
        b->setAutoDefault(false);
        return b;
    };
    m_loadGif = button(IDC_LOAD_GIF, "&Load GIF...", DluRect(188, 6, 50, 14));
    m_openTemplate = button(IDC_OPEN_TEMPLATE, "&Open JOV...", DluRect(188, 24, 50, 14));
    m_save = button(IDC_SAVE, "&Save", DluRect(188, 42, 50, 14));
    m_saveAs = button(IDC_SAVE_AS, "Save &As...", DluRect(188, 60, 50, 14));
    m_about = button(IDC_ABOUT, "A&bout...", DluRect(188, 78, 50, 14));
    // Two lines: on one, the caption would need a smaller font for the whole window.
    m_importPicture = button(IDC_IMPORT_PICTURE, "&Import\nPicture...", DluRect(188, 96, 50, 22));
    m_pocketPC = Place(IDC_POCKET_PC, new QRadioButton(QStringLiteral("For Poc&ket PC"), this),
                       DluRect(4, 4, 68, 10));
    m_smartPhone = Place(IDC_SMARTPHONE, new QRadioButton(QStringLiteral("For Smar&tPhone"), this),
                         DluRect(80, 4, 68, 10));
    m_previewFrame = Place(IDC_PREVIEW_FRAME, new CPreviewFrame(this), DluRect(4, 16, 180, 168));
    // Labelled as UpdateControls labels it at rest, so nothing is replaced at start-up.
    m_play = button(IDC_PLAY, kPlayLabel, DluRect(4, 189, 50, 14));
    m_merge = Place(IDC_MERGE, new QCheckBox(QStringLiteral("&Merge with the sample photo"), this),
                    DluRect(58, 192, 124, 10));
}

void CTemplateToolDlg::CreateFieldControls()
{
    Place(0, new CGroupFrame(QStringLiteral("Transparent window"), this), DluRect(4, 206, 180, 32));
    struct FieldLayout
    {
        const char* label;
        QRect labelRect;
        int editId;
        QRect editRect;
        int spinId;
        QRect spinRect;
    };
    const std::array<FieldLayout, 4> fields{{
        {"&X:", DluRect(10, 220, 10, 8), IDC_EDIT_X, DluRect(20, 217, 28, 14), IDC_SPIN_X,
         DluRect(41, 218, 10, 14)},
        {"&Y:", DluRect(52, 220, 10, 8), IDC_EDIT_Y, DluRect(62, 217, 28, 14), IDC_SPIN_Y,
         DluRect(82, 217, 11, 14)},
        {"&W:", DluRect(94, 220, 10, 8), IDC_EDIT_W, DluRect(104, 217, 28, 14), IDC_SPIN_W,
         DluRect(124, 217, 11, 14)},
        {"&H:", DluRect(136, 220, 10, 8), IDC_EDIT_H, DluRect(146, 217, 28, 14), IDC_SPIN_H,
         DluRect(168, 217, 11, 14)},
    }};
    // Typing is limited to digits, as in the edits' model; pasted text goes through the same gate.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldLayout& f = fields[i];
        auto* label = Place(0, new QLabel(QString::fromUtf8(f.label), this), f.labelRect);
        auto* edit = Place(f.editId, new QLineEdit(this), f.editRect);
        edit->setValidator(digits);
        label->setBuddy(edit);
        // The up-down control takes its place at the edit's right edge, whatever the resource
        // says, and keeps the resource's width.
        auto* spin = Place(f.spinId, new CUpDownCtrl(this), f.spinRect);
        spin->SetBuddy(edit);
        m_edits[i] = edit;
        m_spins[i] = spin;
    }
}

void CTemplateToolDlg::CreateSwatches()
{
    Place(0, new QLabel(QStringLiteral("Foreground:"), this), DluRect(188, 126, 45, 8));
    m_foreground = Place(IDC_FOREGROUND, new CSwatchFrame(this), DluRect(188, 136, 50, 16));
    Place(0, new QLabel(QStringLiteral("Background:"), this), DluRect(188, 158, 45, 8));
    m_background = Place(IDC_BACKGROUND, new CSwatchFrame(this), DluRect(188, 168, 50, 16));
}

// The order of the layout, top to bottom and left to right within each column: the commands, the
// platform, the preview (its overlay takes the focus), playing, the window's fields, the colours.
void CTemplateToolDlg::SetTabOrder()
{
    const std::array<QWidget*, 17> order{
        m_loadGif,  m_openTemplate, m_save,     m_saveAs,     m_about,     m_importPicture,
        m_pocketPC, m_smartPhone,   m_overlay,  m_play,       m_merge,     m_edits[0],
        m_edits[1], m_edits[2],     m_edits[3], m_foreground, m_background};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
}

void CTemplateToolDlg::FitToScreen(const QSize& available)
{
    // Room for the title bar and the frame the window manager adds.
    constexpr int kFrameWidth = 16;
    constexpr int kFrameHeight = 48;
    const QSize natural(DluToPixelX(kClientWidth), DluToPixelY(kClientHeight));
    const QSize room(available.width() - kFrameWidth, available.height() - kFrameHeight);
    if (m_scroll != nullptr ||
        (natural.width() <= room.width() && natural.height() <= room.height()))
        return;
    auto* layoutSurface = new QWidget;
    layoutSurface->setFixedSize(natural);
    // Every control moves as it is, keeping its place, its stacking and whether it is shown (a
    // copy of the list: each move takes a child out of it).
    const QObjectList controls = children();
    for (QObject* child : controls) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow())
            continue;
        const bool shown = !widget->isHidden();
        widget->setParent(layoutSurface);
        widget->setVisible(shown);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(layoutSurface);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // A scroll bar takes room beside the layout along the side that is too short.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    const QSize wanted(natural.width() + (natural.height() > room.height() ? bar : 0),
                       natural.height() + (natural.width() > room.width() ? bar : 0));
    setMinimumSize(
        QSize(std::min(natural.width(), kMinimumSide), std::min(natural.height(), kMinimumSide)));
    setMaximumSize(wanted);
    resize(wanted.boundedTo(room).expandedTo(minimumSize()));
    SetTabOrder();
}

void CTemplateToolDlg::ConnectControls()
{
    connect(m_loadGif, &QPushButton::clicked, this, [this] { m_document.OnLoadGif(); });
    connect(m_openTemplate, &QPushButton::clicked, this, [this] { m_document.OnOpenTemplate(); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_document.OnSave(); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] { m_document.OnSaveAs(); });
    connect(m_about, &QPushButton::clicked, this, [this] { m_prompts.ShowAbout(this); });
    connect(m_importPicture, &QPushButton::clicked, this, [this] { m_document.OnImportPicture(); });
    // clicked, not toggled: checking a radio from code does not apply the platform.
    for (QRadioButton* radio : {m_pocketPC, m_smartPhone}) {
        connect(radio, &QRadioButton::clicked, this,
                [this] { m_document.OnPlatform(m_pocketPC->isChecked()); });
    }
    connect(m_play, &QPushButton::clicked, this, [this] { m_document.TogglePlay(); });
    connect(m_merge, &QCheckBox::clicked, this,
            [this] { m_document.OnMerge(m_merge->isChecked()); });
    connect(m_foreground, &CSwatchFrame::Activated, this,
            [this] { m_document.OnChooseColour(Swatch::Foreground); });
    connect(m_background, &CSwatchFrame::Activated, this,
            [this] { m_document.OnChooseColour(Swatch::Background); });
    // textChanged, not textEdited: the up-down controls' writes reach the handlers too.
    const std::array<WindowField, 4> fields{WindowField::X, WindowField::Y, WindowField::W,
                                            WindowField::H};
    for (size_t i = 0; i < fields.size(); ++i) {
        const WindowField field = fields[i];
        connect(m_edits[i], &QLineEdit::textChanged, this, [this, field](const QString& text) {
            m_document.OnChange(field, text.toUtf8().constData());
        });
        // A key the digits-only gate refuses never reaches the handler; it sounds all the same.
        connect(m_edits[i], &QLineEdit::inputRejected, this, [this] { Beep(); });
        // Leaving the edit (or Return) ends its keystrokes' command.
        connect(m_edits[i], &QLineEdit::editingFinished, this,
                [this] { m_document.EndFieldEdit(); });
    }
}

namespace {
const QKeySequence kUndoKey(Qt::CTRL | Qt::Key_Z);
const std::array<QKeySequence, 2> kRedoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                            QKeySequence(Qt::CTRL | Qt::Key_Y)};

bool IsUndoOrRedoKey(const QKeyEvent& key)
{
    const QKeySequence pressed(key.keyCombination());
    return pressed == kUndoKey || pressed == kRedoKeys[0] || pressed == kRedoKeys[1];
}
} // namespace

void CTemplateToolDlg::ConnectUndoKeys()
{
    new QShortcut(kUndoKey, this, [this] { m_document.Undo(); });
    for (const QKeySequence& key : kRedoKeys)
        new QShortcut(key, this, [this] { m_document.Redo(); });
    // An edit would take the keys for its own text undo, whose steps the document's history
    // already holds; the window's keys win there too.
    for (QLineEdit* edit : m_edits)
        edit->installEventFilter(this);
}

bool CTemplateToolDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride &&
        IsUndoOrRedoKey(*static_cast<QKeyEvent*>(event)))
        return true; // left unaccepted: the window's shortcut runs
    return QDialog::eventFilter(watched, event);
}

bool CTemplateToolDlg::Init(PhotoLoader loadPhoto)
{
    if (loadPhoto == nullptr) {
        loadPhoto = LoadSamplePhoto;
    }
    try {
        m_picture = std::make_unique<CPreviewPicture>();
        m_samplePhoto = std::make_unique<CDibSurface>();
    } catch (const std::bad_alloc&) {
        m_picture.reset();
        m_samplePhoto.reset();
    }
    if (m_picture == nullptr || m_samplePhoto == nullptr || !loadPhoto(m_samplePhoto.get()) ||
        m_samplePhoto->IsEmpty()) {
        m_picture.reset();
        ShowError(kMsgStartupOutOfMemory);
        return false;
    }
    m_previewFrame->SetPicture(m_picture->Bits(), static_cast<int>(kPreviewStride));
    m_foreground->SetColour(m_document.ForegroundColour());
    m_background->SetColour(m_document.BackgroundColour());
    m_document.StartUp();
    m_pocketPC->setChecked(true);
    return true;
}

QWidget* CTemplateToolDlg::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second : nullptr;
}

CUpDownCtrl* CTemplateToolDlg::Spin(WindowField field) const
{
    return m_spins[FieldIndex(field)];
}

void CTemplateToolDlg::OnTimer(int timerId)
{
    if (timerId == kAnimationTimerId) {
        m_document.OnTimer();
    }
}

std::string CTemplateToolDlg::ChooseFileToOpen(const char* filter)
{
    if (m_presetOpenPath) {
        std::string path = std::move(*m_presetOpenPath);
        m_presetOpenPath.reset();
        return path;
    }
    // The folder of the template or picture shown, where the next file most likely is.
    const std::string& current = m_document.Path();
    const size_t slash = current.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
    return m_prompts.ChooseFileToOpen(this, DialogFilter(filter).c_str(), folder)
        .value_or(std::string());
}

std::string CTemplateToolDlg::ChooseFileToSave(const std::string& defaultName,
                                               const char* defaultExtension, const char* filter)
{
    return m_prompts
        .ChooseFileToSave(this, defaultName, defaultExtension, DialogFilter(filter).c_str())
        .value_or(std::string());
}

bool CTemplateToolDlg::ChooseColour(Swatch, uint32_t current, uint32_t* chosen)
{
    const std::optional<uint32_t> colour = m_prompts.ChooseColour(this, current);
    if (!colour) {
        return false;
    }
    *chosen = *colour;
    return true;
}

bool CTemplateToolDlg::ChooseImportOptions(CPictureImport& import)
{
    return m_prompts.ChooseImportOptions(this, import);
}

bool CTemplateToolDlg::ShowProgress(const std::string& text, int32_t done, int32_t total)
{
    if (m_progress == nullptr) {
        m_progress = std::make_unique<QProgressDialog>(this);
        m_progress->setWindowTitle(QString::fromUtf8(kAppTitle));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        // A quick task shows nothing.
        m_progress->setMinimumDuration(500);
    }
    m_progress->setLabelText(QString::fromUtf8(text.c_str()));
    // A step of one part has nothing to count: the bar only shows that work goes on.
    m_progress->setMaximum(total > 1 ? total : 0);
    m_progress->setValue(total > 1 ? std::clamp(done, 0, total) : 0);
    // Shown, the dialog takes the window's input, so only its Cancel button answers here;
    // before it shows, input waits, so no command starts inside this one. setValue handles
    // events only when the value moved, which a step of one part never does.
    QCoreApplication::processEvents(m_progress->isVisible() ? QEventLoop::AllEvents
                                                            : QEventLoop::ExcludeUserInputEvents);
    return !m_progress->wasCanceled();
}

void CTemplateToolDlg::EndProgress()
{
    m_progress.reset();
}

Answer CTemplateToolDlg::Ask(const std::string& text)
{
    return m_prompts.Ask(this, text);
}

void CTemplateToolDlg::ShowError(const std::string& text)
{
    m_prompts.ShowError(this, text);
}

bool CTemplateToolDlg::ShowErrorOfferingImport(const std::string& text)
{
    return m_prompts.ShowErrorOfferingImport(this, text);
}

void CTemplateToolDlg::UpdateCaption()
{
    // The title bar reads "[*]" as the modified mark; a file name's own "[*]" must stay visible.
    QString caption = TextFromBytes(m_document.Caption());
    caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(caption);
}

void CTemplateToolDlg::UpdateControls()
{
    const ControlState state = m_document.GetControlState();
    m_save->setEnabled(state.saveEnabled);
    m_saveAs->setEnabled(state.saveAsEnabled);
    m_merge->setChecked(state.mergeChecked);
    m_merge->setEnabled(state.editsEnabled);
    for (size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i]->setEnabled(state.editsEnabled);
        m_spins[i]->setEnabled(state.editsEnabled);
    }
    m_play->setText(QString::fromUtf8(state.playLabel));
    m_play->setEnabled(state.playEnabled);
}

void CTemplateToolDlg::SetPlatformRadios()
{
    const bool pocketPC = m_document.IsPocketPC();
    QRadioButton* checked = pocketPC ? m_pocketPC : m_smartPhone;
    QRadioButton* other = pocketPC ? m_smartPhone : m_pocketPC;
    checked->setChecked(true);
    other->setEnabled(false);
    checked->setEnabled(true);
}

void CTemplateToolDlg::EnableBothPlatformRadios()
{
    m_pocketPC->setEnabled(true);
    m_smartPhone->setEnabled(true);
}

void CTemplateToolDlg::PlaceImageArea()
{
    const QRect frame = m_previewFrame->geometry();
    const int width = m_document.ImageWidth();
    const int height = m_document.ImageHeight();
    m_imageArea = QRect(frame.left() + (frame.width() - width) / 2,
                        frame.top() + (frame.height() - height) / 2, width, height);
    m_previewFrame->SetImageArea(m_imageArea);
    // The whole frame is painted again, with its background: the area may have shrunk.
    m_previewFrame->update();
}

void CTemplateToolDlg::RenderPreview()
{
    if (m_picture == nullptr) {
        return;
    }
    // The document keeps the frame index below the frame count before it asks for a redraw, so
    // the index drawn is the one it holds.
    ::RenderPreview(m_document.GetPreviewState(), m_samplePhoto.get(), m_picture.get());
}

void CTemplateToolDlg::UpdateRangeTips()
{
    for (size_t i = 0; i < m_edits.size(); ++i) {
        const QString tip =
            QString::fromStdString(m_document.AllowedRangeText(static_cast<WindowField>(i)));
        m_edits[i]->setToolTip(tip);
        m_spins[i]->setToolTip(tip);
    }
}

void CTemplateToolDlg::RedrawPreview()
{
    // Every change of the window or the platform is redrawn, so the ranges follow here.
    UpdateRangeTips();
    RenderPreview();
    DescribePreview(*this);
    // Only the image area is painted again, at once, from the finished picture: no erase, no
    // flicker while playing.
    m_previewFrame->repaint(m_imageArea.translated(-m_previewFrame->pos()));
}

void CTemplateToolDlg::RepaintSwatch(Swatch swatch)
{
    CSwatchFrame* frame = swatch == Swatch::Foreground ? m_foreground : m_background;
    frame->SetColour(m_document.Colour(swatch));
    frame->repaint();
}

void CTemplateToolDlg::SetSpinRange(WindowField field, int32_t lower, int32_t upper)
{
    Spin(field)->SetRange(lower, upper);
}

void CTemplateToolDlg::SetSpinPosition(WindowField field, int32_t position)
{
    Spin(field)->SetPos(position);
}

void CTemplateToolDlg::MoveFocusOffSave()
{
    // The window's focus widget, even while another window is active: a disabled Save button
    // must not keep the focus.
    if (focusWidget() == m_save) {
        m_loadGif->setFocus(Qt::OtherFocusReason);
    }
}

void CTemplateToolDlg::Beep()
{
    m_prompts.Beep(this);
}

void CTemplateToolDlg::FocusPlayButton()
{
    m_play->setFocus(Qt::OtherFocusReason);
}

void CTemplateToolDlg::StartTimer()
{
    m_timer.start(kAnimationPeriodMs);
}

void CTemplateToolDlg::StopTimer()
{
    m_timer.stop();
}

void CTemplateToolDlg::closeEvent(QCloseEvent* event)
{
    if (!m_document.OnClose()) {
        event->ignore();
        return;
    }
    m_timer.stop();
    event->accept();
    QDialog::done(QDialog::Accepted);
}

void CTemplateToolDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void CTemplateToolDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // In the layout's coordinates, which are the window's own unless it scrolls.
        const QPoint at = m_foreground->parentWidget()->mapFrom(this, event->position().toPoint());
        if (m_foreground->SwatchRect().contains(at)) {
            m_document.OnChooseColour(Swatch::Foreground);
            return;
        }
        if (m_background->SwatchRect().contains(at)) {
            m_document.OnChooseColour(Swatch::Background);
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void CTemplateToolDlg::OpenFile(const std::string& path, FileCommand command)
{
    if (command == FileCommand::LoadGif) {
        m_document.OpenPicture(path);
        return;
    }
    m_presetOpenPath = path;
    m_document.OnOpenTemplate();
    // Unused when the save question was cancelled; it must not answer a later dialog.
    m_presetOpenPath.reset();
}

// An entering drag is judged as a moving one: QDragEnterEvent is a QDragMoveEvent.
void CTemplateToolDlg::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CTemplateToolDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CTemplateToolDlg::dropEvent(QDropEvent* event)
{
    const std::optional<std::string> path = DroppedFile(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The command may ask and show messages; it runs once the drop itself is over, so the source
    // of the drag is not kept waiting on our dialogs.
    const std::string file = *path;
    QMetaObject::invokeMethod(
        this, [this, file] { OpenFile(file, *CommandForDroppedFile(file)); }, Qt::QueuedConnection);
}
