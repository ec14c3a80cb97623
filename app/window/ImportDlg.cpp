// The import dialog: its controls, the options they write, and the playing preview.
#include "app/window/ImportDlg.h"

#include "app/FileNames.h"
#include "app/PictureImport.h"
#include "app/window/QtPrompts.h"
#include "app/window/WindowPrompts.h"

#include <algorithm>
#include <array>
#include <optional>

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
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Room for either platform's picture: 218 wide (Pocket PC), 180 high (SmartPhone).
constexpr int kPreviewWidth = std::max(kPocketPCSpec.width, kSmartPhoneSpec.width);
constexpr int kPreviewHeight = std::max(kPocketPCSpec.height, kSmartPhoneSpec.height);
constexpr int kChequerSize = 8;
// A frame shown for less than two hundredths of a second is shown for two, as GIF players do.
constexpr int kShortestDelayMs = 20;

// Pairs a platform with its caption. The combo box is filled in table order, so an index in the
// box is also an index in the table, which ConnectControls relies on.
struct PlatformChoice
{
    ImportPlatform platform;
    const char* text;
};
// QComboBox makes the first item added to an empty box current, so the first entry is the one
// shown when the dialog opens.
constexpr std::array<PlatformChoice, 3> kPlatformChoices{{
    {ImportPlatform::Auto, "Auto (the closer shape)"},
    {ImportPlatform::PocketPC, "Pocket PC (218 × 172)"},
    {ImportPlatform::SmartPhone, "SmartPhone (176 × 180)"},
}};

// Works as PlatformChoice does: the position in the table is the position in the mode box.
struct ModeChoice
{
    FitMode mode;
    const char* text;
};
constexpr std::array<ModeChoice, 3> kModeChoices{{
    {FitMode::Fill, "Fill (crop to cover)"},
    {FitMode::Fit, "Fit (show it whole)"},
    {FitMode::Stretch, "Stretch"},
}};

// The QImage constructor only borrows the pixel memory, with RowBytes as the distance between
// rows. RGBA8888 reads four bytes per pixel in that order, with the colours not premultiplied by
// alpha.
QImage ImageOfFrame(const RgbaFrame& frame)
{
    const RgbaImage& image = frame.image;
    // Copied: the fitted frames are replaced by the next change of an option.
    return QImage(image.pixels.data(), image.width, image.height,
                  static_cast<qsizetype>(image.RowBytes()), QImage::Format_RGBA8888)
        .copy();
}

QString DescribeFitted(const ImportResult& info, int frames)
{
    const QString format = QString::fromUtf8(PictureFormatName(info.inputFormat));
    // The lookup's result is checked for null before use; the Pocket PC entry then supplies the
    // name.
    const PlatformSpec* entry = ImportPlatformSpec(info.platform);
    const QString platform = QString::fromUtf8((entry != nullptr ? *entry : kPocketPCSpec).name);
    return QStringLiteral("%1, %2 × %3, %4 %5; for %6, %7 × %8")
        .arg(format)
        .arg(info.inputWidth)
        .arg(info.inputHeight)
        .arg(frames)
        .arg(frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
        .arg(platform)
        .arg(info.width)
        .arg(info.height);
}

// Fitting a large picture again takes a moment; the pointer says so meanwhile.
class CBusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. Tying them to a
    // scope keeps them paired on early returns and exceptions as well.
    CBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time when destroyed.
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;
};

QIcon SwatchIcon(uint32_t colourRef)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(ColourFromRef(colourRef));
    return QIcon(pixmap);
}

} // namespace

CImportPreview::CImportPreview(QWidget* parent)
    : QWidget(parent)
{
    // The two extra pixels hold the one-pixel border on either side: room for 218 × 180 makes a
    // widget of 220 × 182.
    setFixedSize(kPreviewWidth + 2, kPreviewHeight + 2);
    setFocusPolicy(Qt::NoFocus);
}

void CImportPreview::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void CImportPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_image.isNull()) {
        return;
    }
    // Centres the picture: one of 176 × 180 in the 220 × 182 widget starts at x 22, y 1.
    const QRect area((width() - m_image.width()) / 2, (height() - m_image.height()) / 2,
                     m_image.width(), m_image.height());
    // A chequered ground shows where the picture will be transparent.
    painter.setClipRect(area);
    // QRect's bottom() and right() name the last pixel inside, hence the + 1. Tiles on the far
    // edges may stick out of the area, and the clip cuts them off.
    for (int y = area.top(); y < area.bottom() + 1; y += kChequerSize) {
        for (int x = area.left(); x < area.right() + 1; x += kChequerSize) {
            // Tile column plus tile row, odd for dark: offset (8, 0) gives 1 and is gray, (8, 8)
            // gives 2 and is white. Counting from the area's corner ties the pattern to the
            // picture.
            const bool dark =
                (((x - area.left()) / kChequerSize + (y - area.top()) / kChequerSize) % 2) != 0;
            painter.fillRect(x, y, kChequerSize, kChequerSize,
                             dark ? QColor(0xCC, 0xCC, 0xCC) : QColor(0xFF, 0xFF, 0xFF));
        }
    }
    painter.drawImage(area.topLeft(), m_image);
}

CImportDlg::CImportDlg(CPictureImport& import, CWindowPrompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_import(import)
    , m_prompts(prompts)
{
    // The file's name, so a dropped picture's dialog says which picture it is.
    QString title =
        QStringLiteral("Import Picture - ") + TextFromBytes(PathFileName(import.Path()));
    // Qt takes "[*]" in a window title as the place of its modified marker and shows a doubled one
    // literally, so a file name containing it stays readable.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
    // The controls get their starting values before any handler is connected, so filling them in
    // writes nothing back into m_import.
    CreateControls();
    ConnectControls();
    // Frames can have different delays, so the timer fires once and ShowFrame starts it again with
    // the delay of the frame it shows.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ShowNextFrame(); });
    // Passing true loads the preview the import already holds, without any option having changed,
    // and sets the text and OK to match.
    FollowPreview(true);
}

void CImportDlg::CreateControls()
{
    m_platform = new QComboBox(this);
    for (const PlatformChoice& choice : kPlatformChoices) {
        m_platform->addItem(QString::fromUtf8(choice.text));
    }
    m_mode = new QComboBox(this);
    for (const ModeChoice& choice : kModeChoices) {
        m_mode->addItem(QString::fromUtf8(choice.text));
    }
    m_transparent = new QCheckBox(QStringLiteral("&Transparent"), this);
    m_transparent->setChecked(m_import.Options().background.transparent);
    m_colour = new QPushButton(QStringLiteral("&Colour..."), this);
    // Push buttons in a QDialog are auto-default, so Enter would press this one while it has the
    // focus. Turned off, Enter goes to the dialog's default button.
    m_colour->setAutoDefault(false);
    m_colour->setIcon(SwatchIcon(m_colourRef));
    // The toggled handler is not connected yet, so the starting state is set by hand: the colour
    // can be chosen only while the background is not transparent.
    m_colour->setEnabled(!m_transparent->isChecked());
    m_colours = new QSpinBox(this);
    // The range must come before the value: a QSpinBox starts with 0 to 99 and clamps, so 256
    // would become 99.
    m_colours->setRange(2, 256);
    m_colours->setValue(m_import.Options().colors);
    m_dither = new QCheckBox(QStringLiteral("&Dither"), this);
    m_dither->setChecked(m_import.Options().dither);
    m_preview = new CImportPreview(this);
    m_info = new QLabel(this);
    // The label may show the import's reason for a failure; plain text keeps Qt from reading any
    // of it as markup.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    LayOutControls(buttons);
    NameControls();
}

void CImportDlg::LayOutControls(QDialogButtonBox* buttons)
{
    auto* background = new QHBoxLayout;
    background->addWidget(m_transparent);
    background->addWidget(m_colour);
    background->addStretch();
    auto* form = new QFormLayout;
    // addRow makes a label for the text and ties it to the field, so the label's mnemonic moves
    // the focus there. The colour button already uses C, so the colour count uses U.
    form->addRow(QStringLiteral("&Platform:"), m_platform);
    form->addRow(QStringLiteral("&Mode:"), m_mode);
    form->addRow(QStringLiteral("Background:"), background);
    form->addRow(QStringLiteral("Colo&urs:"), m_colours);
    form->addRow(QString(), m_dither);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addWidget(m_preview, 0, Qt::AlignTop);
    // Giving the dialog as parent installs this as its layout, and the layouts added below become
    // its children.
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addWidget(m_info);
    page->addWidget(buttons);
}

// Each control's name for assistive technology, and what it does where its caption is short.
void CImportDlg::NameControls()
{
    m_platform->setAccessibleName(QStringLiteral("Platform"));
    m_platform->setAccessibleDescription(
        QStringLiteral("The phone the template is for; Auto picks the shape closer to the "
                       "picture's"));
    m_mode->setAccessibleName(QStringLiteral("Mode"));
    m_mode->setAccessibleDescription(
        QStringLiteral("Fill crops the picture to cover the screen, Fit shows it whole on the "
                       "background, Stretch scales each side on its own"));
    m_transparent->setAccessibleName(QStringLiteral("Transparent background"));
    m_transparent->setAccessibleDescription(
        QStringLiteral("Leave the room around the picture and its transparent parts "
                       "transparent"));
    m_colour->setAccessibleName(QStringLiteral("Background colour"));
    m_colour->setAccessibleDescription(
        QStringLiteral("Choose the colour around the picture and beneath its transparent parts"));
    m_colours->setAccessibleName(QStringLiteral("Colours"));
    m_colours->setAccessibleDescription(QStringLiteral("How many colours the GIF keeps, 2 to 256"));
    m_dither->setAccessibleName(QStringLiteral("Dither"));
    m_dither->setAccessibleDescription(
        QStringLiteral("Mix the kept colours in fine patterns to show the ones left out"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_info->setAccessibleName(QStringLiteral("Picture"));
    m_ok->setAccessibleName(QStringLiteral("OK"));
    m_ok->setAccessibleDescription(QStringLiteral("Import the picture as the template's picture"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setAccessibleDescription(QStringLiteral("Close without importing"));
}

void CImportDlg::ConnectControls()
{
    connect(m_platform, &QComboBox::currentIndexChanged, this, [this](int index) {
        // QComboBox reports -1 when nothing is selected, which must not index the table.
        if (index >= 0 && index < static_cast<int>(kPlatformChoices.size())) {
            const CBusyCursor busy;
            // The setter's result tells FollowPreview whether the picture was fitted again; if
            // not, the running preview is left alone. The busy pointer lasts until the new frames
            // are converted.
            FollowPreview(m_import.SetPlatform(kPlatformChoices[index].platform));
        }
    });
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kModeChoices.size())) {
            const CBusyCursor busy;
            FollowPreview(m_import.SetMode(kModeChoices[index].mode));
        }
    });
    connect(m_transparent, &QCheckBox::toggled, this, [this](bool on) {
        // Only the button is switched off. The chosen colour stays in m_colourRef and applies
        // again once the box is unticked.
        m_colour->setEnabled(!on);
        ApplyBackground();
    });
    connect(m_colour, &QPushButton::clicked, this, [this] { OnChooseColour(); });
    connect(m_colours, &QSpinBox::valueChanged, this,
            [this](int value) { m_import.SetColors(value); });
    // Like the colour count, this goes only into the import's options. FollowPreview is not
    // called, so the preview neither changes nor restarts.
    connect(m_dither, &QCheckBox::toggled, this, [this](bool on) { m_import.SetDither(on); });
}

void CImportDlg::OnChooseColour()
{
    // No value means no colour was chosen; the icon, the colour and the preview then stay as they
    // are.
    const std::optional<uint32_t> chosen = m_prompts.ChooseColour(this, m_colourRef);
    if (!chosen) {
        return;
    }
    m_colourRef = *chosen;
    m_colour->setIcon(SwatchIcon(m_colourRef));
    ApplyBackground();
}

void CImportDlg::ApplyBackground()
{
    Background background;
    background.transparent = m_transparent->isChecked();
    // Red sits in the lowest byte: 0x00FF8040 splits into red 0x40, green 0x80 and blue 0xFF.
    background.red = static_cast<uint8_t>(m_colourRef & 0xFF);
    background.green = static_cast<uint8_t>((m_colourRef >> 8) & 0xFF);
    background.blue = static_cast<uint8_t>((m_colourRef >> 16) & 0xFF);
    const CBusyCursor busy;
    FollowPreview(m_import.SetBackground(background));
}

void CImportDlg::FollowPreview(bool refitted)
{
    if (!refitted) {
        return;
    }
    // ShowFrame starts the timer only for more than one frame and never stops it, so a timer left
    // from an animation has to be stopped here.
    m_timer.stop();
    m_frames.clear();
    m_delaysMs.clear();
    const FittedPicture& fitted = m_import.Preview();
    for (const RgbaFrame& frame : fitted.frames) {
        m_frames.push_back(ImageOfFrame(frame));
        // Delays come in hundredths of a second: 10 becomes 100 ms, while 0 and 1 are raised to 20
        // ms.
        m_delaysMs.push_back(std::max(kShortestDelayMs, frame.delay * 10));
    }
    // FrameCount() reads m_frames, so the text can be made only after the loop above has filled
    // it.
    m_info->setText(fitted.info.ok ? DescribeFitted(fitted.info, FrameCount())
                                   : QString::fromStdString(fitted.info.reason));
    m_info->setAccessibleDescription(m_info->text());
    m_preview->setAccessibleDescription(m_info->text());
    m_ok->setEnabled(m_import.CanImport());
    ShowFrame(0);
}

void CImportDlg::ShowFrame(int index)
{
    // The index must lie within m_frames unless that is empty; it is not checked before the
    // lookups below.
    m_frameIndex = index;
    if (m_frames.empty()) {
        m_preview->SetImage(QImage());
        // A null image leaves just the border and the plain ground in the preview.
        return;
    }
    m_preview->SetImage(m_frames[static_cast<size_t>(index)]);
    if (m_frames.size() > 1) {
        m_timer.start(m_delaysMs[static_cast<size_t>(index)]);
    }
}

void CImportDlg::ShowNextFrame()
{
    // Also keeps the remainder below from dividing by zero, since this can be called from outside
    // without any frames.
    if (m_frames.empty()) {
        return;
    }
    // With three frames, index 2 goes to (2 + 1) % 3 = 0, the first again.
    ShowFrame((m_frameIndex + 1) % FrameCount());
}
