// The import dialog's runs: each change of an option starts the import again off the interface
// thread, and the newest run's result becomes the preview, the size line and the text.
#include "app/PictureImport.h"
#include "app/window/ImportDlg.h"
#include "app/window/ImportPreview.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// How often the progress bar looks at the run under way.
constexpr int kProgressPollMs = 100;
// A frame shown for less than two hundredths of a second is shown for two, as GIF players do.
constexpr int kShortestDelayMs = 20;

QImage ImageOfPreview(const PreviewImage& frame)
{
    // Copied: the run's frames go when the run does.
    return QImage(frame.rgba.data(), frame.width, frame.height,
                  static_cast<qsizetype>(frame.width) * 4, QImage::Format_RGBA8888)
        .copy();
}

QString DescribeFitted(const ImportResult& info, int frames)
{
    const QString format = QString::fromUtf8(FormatName(info.inputFormat));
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

RECT RectOf(const TransparentWindow& window)
{
    return RECT{window.x, window.y, window.x + window.w, window.y + window.h};
}

} // namespace

QString DescribeGifSize(size_t bytes, int frames)
{
    const QString count =
        frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames);
    QString size;
    if (bytes < 1024)
        size = QStringLiteral("%1 bytes").arg(bytes);
    else if (bytes < 1024 * 1024)
        size = QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    else
        size = QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
    return size + QStringLiteral(", ") + count;
}

QString DescribeSizeChoice(const ImportResult& result)
{
    QString text =
        QStringLiteral("%1 colours, lossy %2").arg(result.colors).arg(result.lossyTolerance);
    if (result.frameStep > 1) {
        const int n = result.frameStep;
        const char* suffix = n == 2 ? "nd" : n == 3 ? "rd" : "th";
        text += QStringLiteral(", every %1%2 frame").arg(n).arg(QString::fromUtf8(suffix));
    }
    return text;
}

void CImportDlg::CreateRunner()
{
    m_progressTimer.setInterval(kProgressPollMs);
    connect(&m_progressTimer, &QTimer::timeout, this,
            [this] { m_progress->setValue(static_cast<int>(m_runner->Progress() * 100)); });
    m_preview->SetWindow(RectOf(WindowFor(ShownPlatform())));
    // The run reports on its own thread; the frames are made into images there too, and the
    // rest waits for this thread. A run that ends as the dialog closes is dropped with it.
    m_runner = std::make_unique<CImportPreviewRunner>(m_import.Bytes(), [this](PreviewRun run) {
        auto made = std::make_shared<PreviewRun>(std::move(run));
        auto shown = std::make_shared<ShownFrames>();
        for (const PreviewImage& frame : made->frames) {
            shown->frames.push_back(ImageOfPreview(frame));
            shown->delaysMs.push_back(std::max(kShortestDelayMs, frame.delay * 10));
        }
        for (const PreviewImage& frame : made->fitted)
            shown->before.push_back(ImageOfPreview(frame));
        made->frames.clear();
        made->fitted.clear();
        QMetaObject::invokeMethod(
            this, [this, made, shown] { TakeRun(made, *shown); }, Qt::QueuedConnection);
    });
}

void CImportDlg::FollowOptions(bool changed)
{
    if (changed)
        StartRun();
}

void CImportDlg::StartRun()
{
    m_runner->Start(m_import.RunOptions());
    ShowProgress();
}

void CImportDlg::ShowProgress()
{
    m_progress->setValue(0);
    m_progress->show();
    m_progressTimer.start();
}

bool CImportDlg::IsBusy() const
{
    return m_shownRun != m_runner->LatestRun();
}

void CImportDlg::TakeRun(const std::shared_ptr<PreviewRun>& run, const ShownFrames& shown)
{
    // A run that ended just as a newer one started: its options are no longer the dialog's.
    if (run->run != m_runner->LatestRun())
        return;
    m_shownRun = run->run;
    ++m_resultsShown;
    m_shown = std::move(run->result);
    m_progressTimer.stop();
    m_progress->hide();
    m_timer.stop();
    m_frames = shown.frames;
    m_delaysMs = shown.delaysMs;
    // A recut leaves the picture before reduction as it was.
    if (!shown.before.empty() || !m_shown.Ok())
        m_beforeFrames = shown.before;
    if (m_shown.Ok()) {
        m_info->setText(DescribeFitted(m_shown, FrameCount()));
        QString size = DescribeGifSize(m_shown.gif.size(), m_shown.framesOut);
        // Within "At most": what the search chose to fit.
        if (m_shown.sizeTrials > 0)
            size += QStringLiteral(" (") + DescribeSizeChoice(m_shown) + QStringLiteral(")");
        m_size->setText(size);
    } else {
        m_info->setText(QString::fromStdString(m_shown.reason));
        m_size->clear();
    }
    m_info->setAccessibleDescription(m_info->text());
    if (!m_preview->IsDragging())
        m_preview->SetWindow(RectOf(Window()));
    m_ok->setEnabled(m_import.CanImport() && m_shown.Ok());
    ShowFrame(0);
}

const PlatformSpec& CImportDlg::ShownPlatform() const
{
    const ImportPlatform platform = m_shown.Ok() ? m_shown.platform : m_import.RunPlatform();
    const PlatformSpec* spec = ImportPlatformSpec(platform);
    return spec != nullptr ? *spec : kPocketPCSpec;
}

TransparentWindow CImportDlg::WindowFor(const PlatformSpec& platform) const
{
    const std::optional<TransparentWindow>& placed = m_import.Window();
    return placed ? FitWindow(*placed, platform) : DefaultWindow(platform);
}

TransparentWindow CImportDlg::Window() const
{
    // The window the shown GIF was made for, once there is one.
    if (m_shown.Ok() && !IsBusy())
        return m_shown.window;
    return WindowFor(ShownPlatform());
}

void CImportDlg::accept()
{
    m_import.SetWindow(Window());
    // The run shown is the import of the options as they are: the document takes it.
    if (!IsBusy() && m_shown.Ok())
        m_import.KeepResult(m_shown);
    QDialog::accept();
}
