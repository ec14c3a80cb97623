// The import dialog: its controls, their names and tooltips, and the options they write.
#include "app/window/ImportDlg.h"

#include "app/FileNames.h"
#include "app/PictureImport.h"
#include "app/window/CropView.h"
#include "app/window/ImportPreview.h"
#include "app/window/QtPrompts.h"
#include "app/window/WindowPrompts.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The most the "At most" box takes: 64 MB, far past what any phone holds.
constexpr int kMaxKilobytes = 65536;

struct PlatformChoice
{
    ImportPlatform platform;
    const char* text;
};
// A row's place here is its index in the combo box: CreateControls adds the rows in this order and
// ConnectControls looks the platform up by the index it gets. The texts hold a multiplication
// sign, so they go through fromUtf8.
constexpr std::array<PlatformChoice, 3> kPlatformChoices{{
    {ImportPlatform::Auto, "Auto (the closer shape)"},
    {ImportPlatform::PocketPC, "Pocket PC (218 × 172)"},
    {ImportPlatform::SmartPhone, "SmartPhone (176 × 180)"},
}};

struct ModeChoice
{
    FitMode mode;
    const char* text;
};
// Tied to the mode box by index in the same way as the platforms above, so rows may be added or
// reordered here without touching the handlers.
constexpr std::array<ModeChoice, 3> kModeChoices{{
    {FitMode::Fill, "Fill (crop to cover)"},
    {FitMode::Fit, "Fit (show it whole)"},
    {FitMode::Stretch, "Stretch"},
}};

QIcon SwatchIcon(uint32_t colourRef)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(ColourFromRef(colourRef));
    return QIcon(pixmap);
}

} // namespace

// The order matters: the controls must exist before they are connected, and CreateControls sets
// its starting values before ConnectControls hooks up the handlers, so filling the boxes does not
// set off those handlers. The first run is started last, once the source and the controls that
// follow it have been dealt with.
CImportDlg::CImportDlg(CPictureImport& import, CWindowPrompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_import(import)
    , m_prompts(prompts)
{
    // The file's name, so a dropped picture's dialog says which picture it is.
    QString title =
        QStringLiteral("Import Picture - ") + TextFromBytes(PathFileName(import.Path()));
    // Qt reads "[*]" in a window title as the place of its modified marker, and a doubled one as
    // the literal text. A file named a[*].png therefore becomes a[*][*].png here and is shown
    // under its real name.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
    CreateControls();
    ConnectControls();
    // The timer fires once for each start, so it has to be started again for every further frame.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ShowNextFrame(); });
    CreateRunner();
    ReadSource();
    FollowFraming();
    FollowClip();
    StartRun();
}

// Both helpers are ended in the destructor's body, the source reader first, while the other
// members and the child widgets still exist. Left to themselves they would go in the order the
// members are declared in, after this body.
CImportDlg::~CImportDlg()
{
    m_sourceReader.reset();
    m_runner.reset();
}

void CImportDlg::CreateControls()
{
    m_platform = new QComboBox(this);
    for (const PlatformChoice& choice : kPlatformChoices) {
        m_platform->addItem(QString::fromUtf8(choice.text));
        // The rows are compared with the import's current options, so the dialog opens showing
        // what the import already holds.
        if (choice.platform == m_import.Options().platform)
            m_platform->setCurrentIndex(m_platform->count() - 1);
    }
    m_mode = new QComboBox(this);
    for (const ModeChoice& choice : kModeChoices) {
        m_mode->addItem(QString::fromUtf8(choice.text));
        if (choice.mode == m_import.Options().mode)
            m_mode->setCurrentIndex(m_mode->count() - 1);
    }
    m_transparent = new QCheckBox(QStringLiteral("&Transparent"), this);
    m_transparent->setChecked(m_import.Options().background.transparent);
    m_colour = new QPushButton(QStringLiteral("&Colour..."), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press this
    // one when it has the focus. Switched off, Enter stays with the dialog's default button.
    m_colour->setAutoDefault(false);
    m_colour->setIcon(SwatchIcon(m_colourRef));
    // The colour matters only for a background that is not transparent; the check box's toggled
    // handler keeps this state in step later.
    m_colour->setEnabled(!m_transparent->isChecked());
    m_colours = new QSpinBox(this);
    m_colours->setRange(kMinColors, kMaxColors);
    m_colours->setValue(m_import.Options().colors);
    m_maxKilobytes = new QSpinBox(this);
    m_maxKilobytes->setRange(0, kMaxKilobytes);
    // A spin box shows this text in place of its minimum, so 0 reads as "no limit" and is stored
    // as a maxBytes of 0.
    m_maxKilobytes->setSpecialValueText(QStringLiteral("no limit"));
    // The box counts whole kilobytes, rounded down: 200000 bytes show as 195. The smaller value is
    // taken in 64 bits before the cast, so a huge limit ends at kMaxKilobytes instead of
    // overflowing the int.
    m_maxKilobytes->setValue(static_cast<int>(
        std::min<uint64_t>(m_import.Options().maxBytes / 1024, uint64_t(kMaxKilobytes))));
    m_dither = new QCheckBox(QStringLiteral("&Dither"), this);
    m_dither->setChecked(m_import.Options().dither);
    m_cut = new QCheckBox(QStringLiteral("Cut the transparent &window"), this);
    m_cut->setChecked(true);
    CreateCropControls();
    CreateFramingControls();
    m_before = new CImportPreview(this);
    m_before->SetWindowShown(false);
    // This picture is only for comparing: it shows no window to drag, stays out of the Tab chain
    // and is hidden at first.
    m_before->setFocusPolicy(Qt::NoFocus);
    m_before->hide();
    m_preview = new CImportPreview(this);
    CreatePlaybackControls();
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    // Taken once from the preview's width at this moment, so the preview has to be created before
    // the bar.
    m_progress->setFixedWidth(m_preview->width());
    // Hidden but holding its room, so the layout never jumps while runs come and go.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->hide();
    m_info = new QLabel(this);
    // A label left to guess would treat text that looks like HTML as markup; plain text shows it
    // as written.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    m_info->setText(QStringLiteral("Making the template..."));
    m_size = new QLabel(this);
    m_size->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // These three calls use the control members, including those made by the crop, framing and
    // playback helpers, so they come after all of them have been created.
    LayOutControls(buttons);
    NameControls();
    SetTabOrder();
}

// Tab goes down each column, left to right, as the controls are laid out.
void CImportDlg::SetTabOrder()
{
    // Qt links the Tab order in pairs, each call placing the second widget after the first, so the
    // 30 widgets here take 29 calls made in sequence. A new control that takes the focus belongs
    // in this list at its place on the page.
    const std::initializer_list<QWidget*> chain = {m_platform,       m_mode,         m_transparent,
                                                   m_colour,         m_colours,      m_maxKilobytes,
                                                   m_dither,         m_cut,          m_clipStart,
                                                   m_clipDuration,   m_rotateLeft,   m_rotateRight,
                                                   m_flipHorizontal, m_flipVertical, m_firstFrame,
                                                   m_lastFrame,      m_step,         m_speed,
                                                   m_loop,           m_direction,    m_cropView,
                                                   m_resetCrop,      m_preview,      m_back,
                                                   m_play,           m_next,         m_zoom,
                                                   m_beforeAfter,    m_ok,           m_cancel};
    QWidget* before = nullptr;
    for (QWidget* widget : chain) {
        if (before != nullptr)
            setTabOrder(before, widget);
        before = widget;
    }
}

// Builds three columns, options, crop and pictures, with the information line and the buttons
// across the full width beneath. The inner layouts are made without a parent and get one when they
// are added to an outer layout.
void CImportDlg::LayOutControls(QDialogButtonBox* buttons)
{
    auto* background = new QHBoxLayout;
    background->addWidget(m_transparent);
    background->addWidget(m_colour);
    background->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Platform:"), m_platform);
    form->addRow(QStringLiteral("&Mode:"), m_mode);
    form->addRow(QStringLiteral("Background:"), background);
    form->addRow(QStringLiteral("Colo&urs:"), m_colours);
    auto* maxSize = new QHBoxLayout;
    maxSize->addWidget(m_maxKilobytes);
    maxSize->addWidget(new QLabel(QStringLiteral("KB"), this));
    maxSize->addStretch();
    // The form makes no buddy for a row whose field is a layout, and without a buddy the label's
    // Alt+X would lead nowhere. So the label is built by hand and tied to the spin box.
    auto* maxSizeLabel = new QLabel(QStringLiteral("At most (&X)"), this);
    maxSizeLabel->setBuddy(m_maxKilobytes);
    form->addRow(maxSizeLabel, maxSize);
    form->addRow(QString(), m_dither);
    form->addRow(QString(), m_cut);
    auto* crop = new QVBoxLayout;
    auto* cropLabel = new QLabel(QStringLiteral("C&rop:"), this);
    cropLabel->setBuddy(m_cropView);
    crop->addWidget(cropLabel);
    crop->addWidget(m_cropView);
    crop->addWidget(m_resetCrop, 0, Qt::AlignLeft);
    crop->addStretch();
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(m_before, 0, Qt::AlignTop);
    pictures->addWidget(m_preview, 0, Qt::AlignTop);
    auto* previewLabel = new QLabel(QStringLiteral("Pre&view:"), this);
    previewLabel->setBuddy(m_preview);
    auto* player = new QHBoxLayout;
    player->addWidget(m_back);
    player->addWidget(m_play);
    player->addWidget(m_next);
    // The stretch of 1 gives the frame and time label the width the three buttons leave over.
    player->addWidget(m_playback, 1);
    auto* view = new QHBoxLayout;
    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(m_zoom);
    view->addWidget(zoomLabel);
    view->addWidget(m_zoom);
    view->addWidget(m_beforeAfter);
    view->addStretch();
    auto* shown = new QVBoxLayout;
    shown->addWidget(previewLabel);
    shown->addLayout(pictures);
    shown->addWidget(m_progress);
    shown->addWidget(m_size);
    shown->addLayout(player);
    shown->addLayout(view);
    shown->addStretch();
    auto* options = new QVBoxLayout;
    options->addLayout(form);
    options->addLayout(LayOutFramingControls());
    options->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(options);
    columns->addLayout(crop);
    columns->addLayout(shown);
    // Passing the dialog as parent installs this layout on it, which also makes the dialog the
    // parent of the widgets placed in the nested layouts.
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addWidget(m_info);
    page->addWidget(buttons);
}

// Each control's name for assistive technology, and what it does in one line: its tooltip and
// its description.
void CImportDlg::NameControls()
{
    const auto name = [](QWidget* widget, const char* text, const char* description) {
        widget->setAccessibleName(QString::fromUtf8(text));
        // A null description leaves both the tooltip and the description unset; it is used where
        // the name alone says enough.
        if (description != nullptr) {
            widget->setAccessibleDescription(QString::fromUtf8(description));
            widget->setToolTip(QString::fromUtf8(description));
        }
    };
    name(m_platform, "Platform",
         "The phone the template is for; Auto picks the shape closer to the picture's");
    name(m_mode, "Mode",
         "Fill crops the picture to cover the screen, Fit shows it whole, Stretch scales each "
         "side on its own");
    name(m_transparent, "Transparent background",
         "Leave the room around the picture and its transparent parts transparent");
    name(m_colour, "Background colour",
         "Choose the colour around the picture and beneath its transparent parts");
    // The limits come from the same constants as the spin box's range, so the tooltip cannot drift
    // from what the box accepts. The string must live until the call below has converted it.
    const std::string colours =
        FormatString("How many colours the GIF keeps, %d to %d", kMinColors, kMaxColors);
    name(m_colours, "Colours", colours.c_str());
    name(m_maxKilobytes, "At most",
         "The most kilobytes the GIF may take: the best-looking GIF that fits is made, with "
         "fewer colours, more loss or fewer frames where needed");
    name(m_dither, "Dither", "Mix the kept colours in fine patterns to show the ones left out");
    name(m_cut, "Cut the transparent window",
         "Make every pixel inside the window transparent, so the caller's photo shows there");
    name(m_cropView, "Crop",
         "The part of the picture to keep: drag the rectangle or its edges, or use the arrow keys");
    name(m_resetCrop, "Reset crop", "Go back to the centred crop");
    name(m_play, "Play", "Play or pause the animation");
    name(m_back, "Previous frame", "Show the frame before, paused");
    name(m_next, "Next frame", "Show the frame after, paused");
    name(m_playback, "Frame and time", nullptr);
    name(m_zoom, "Zoom", "Show the template's pixels larger, as they are");
    name(m_beforeAfter, "Before and after",
         "Show the picture fitted, before its colours are reduced, beside the template");
    name(m_before, "Before", "The picture fitted, before its colours are reduced");
    name(m_preview, "Preview",
         "The template OK makes; drag the window or its edges, or use the arrow keys");
    name(m_size, "Size", "The GIF's size and frames");
    name(m_info, "Picture", nullptr);
    name(m_rotateLeft, "Rotate left", "Turn the picture a quarter turn anticlockwise");
    name(m_rotateRight, "Rotate right", "Turn the picture a quarter turn clockwise");
    name(m_flipHorizontal, "Flip horizontally", "Mirror the picture left to right");
    name(m_flipVertical, "Flip vertically", "Mirror the picture top to bottom");
    name(m_firstFrame, "First frame", nullptr);
    name(m_lastFrame, "Last frame", nullptr);
    name(m_step, "Keep every", nullptr);
    name(m_speed, "Speed", nullptr);
    name(m_loop, "Loop count", nullptr);
    name(m_direction, "Direction", "Play the kept frames forward, backward, or forward then back");
    name(m_range, "Frames kept", nullptr);
    name(m_clipLength, "Clip length", nullptr);
    name(m_clipStart, "Start", nullptr);
    name(m_clipDuration, "Length", nullptr);
    name(m_ok, "OK", "Import the picture as the template's picture");
    name(m_cancel, "Cancel", "Close without importing");
}

void CImportDlg::ConnectControls()
{
    connect(m_platform, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports -1 when no row is current, so the index is checked before it is used
        // on the array.
        if (index >= 0 && index < static_cast<int>(kPlatformChoices.size())) {
            FollowOptions(m_import.SetPlatform(kPlatformChoices[index].platform));
            // Platform and mode both bear on the shape of the crop, so each of the two handlers
            // lets the crop follow after the options.
            FollowCropShape();
        }
    });
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kModeChoices.size())) {
            FollowOptions(m_import.SetMode(kModeChoices[index].mode));
            FollowCropShape();
        }
    });
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        m_colour->setEnabled(!on);
        ApplyBackground();
    });
    connect(m_colour, &QPushButton::clicked, this, [this] { OnChooseColour(); });
    connect(m_colours, &QSpinBox::valueChanged, this, [this](int value) {
        // Whether anything changed is judged from the stored option before and after, not from the
        // box's value, so a value that leaves the option as it was counts as no change.
        const int before = m_import.Options().colors;
        m_import.SetColors(value);
        FollowOptions(m_import.Options().colors != before);
    });
    connect(m_maxKilobytes, &QSpinBox::valueChanged, this, [this](int value) {
        // The product is formed in 64 bits: 500 KB become 512000 bytes, and the box's largest
        // value, 65536, becomes 67108864.
        const uint64_t bytes = uint64_t(std::max(value, 0)) * 1024;
        // This has to be worked out before EditOptions overwrites the old limit, or it would
        // always be false.
        const bool changed = m_import.Options().maxBytes != bytes;
        m_import.EditOptions([bytes](ImportOptions& options) { options.maxBytes = bytes; });
        FollowOptions(changed);
    });
    connect(m_dither, &QCheckBox::toggled, this, [this](bool on) {
        m_import.SetDither(on);
        // A check box emits toggled only when its state really changes, so true can be passed
        // without comparing.
        FollowOptions(true);
    });
    connect(m_cut, &QCheckBox::toggled, this, [this](bool on) {
        m_import.SetCut(on);
        FollowOptions(true);
    });
    // The hole follows the window once the drag is over.
    connect(m_preview, &CImportPreview::windowChanged, this, [this](bool finished) {
        if (!finished)
            return;
        const RECT r = m_preview->Window();
        // The rectangle's right and bottom edges are exclusive, so a plain difference gives the
        // size: left 10 and right 60 make a width of 50.
        const TransparentWindow moved{r.left, r.top, r.right - r.left, r.bottom - r.top};
        // A cut GIF shown and nothing else changing: only the GIF is made again.
        const bool recut = !IsBusy() && m_shown.Ok() && m_shown.cut && m_shown.reduced;
        // The window is stored in the import on both paths, so a later full run starts from the
        // moved window as well.
        m_import.SetWindow(moved);
        if (!recut) {
            StartRun();
            return;
        }
        // The shortcut hands over the result on show and only the new window, fitted to the
        // platform that result was made for. It is taken only when no run is under way and the
        // shown result is good, cut and reduced; in other cases StartRun makes everything again.
        m_runner->StartRecut(m_shown, FitWindow(moved, ShownPlatform()));
        ShowProgress();
    });
}

// A cancelled chooser returns nothing and leaves the colour, the icon and the import as they were.
// Otherwise the new colour is stored first, because ApplyBackground reads it from m_colourRef.
void CImportDlg::OnChooseColour()
{
    const std::optional<uint32_t> chosen = m_prompts.ChooseColour(this, m_colourRef);
    if (!chosen) {
        return;
    }
    m_colourRef = *chosen;
    m_colour->setIcon(SwatchIcon(m_colourRef));
    ApplyBackground();
}

// Writes the check box and the chosen colour to the import together. The colour is sent even while
// transparent is ticked, so it is there again when the tick is removed.
void CImportDlg::ApplyBackground()
{
    Background background;
    background.transparent = m_transparent->isChecked();
    // Red sits in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128 and
    // blue 255.
    background.red = static_cast<uint8_t>(m_colourRef & 0xFF);
    background.green = static_cast<uint8_t>((m_colourRef >> 8) & 0xFF);
    background.blue = static_cast<uint8_t>((m_colourRef >> 16) & 0xFF);
    // SetBackground's result goes straight to FollowOptions, in the place where the other handlers
    // say whether an option changed.
    FollowOptions(m_import.SetBackground(background));
}
