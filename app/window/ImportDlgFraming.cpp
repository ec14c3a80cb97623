// The import dialog's framing and timing: the turn buttons, the frame range with its first and
// last frames shown, the step, the speed, the loop and the direction. The spin boxes refuse a
// keystroke that leaves their range as the main window's edits do: a beep and the range.
#include "app/PictureImport.h"
#include "app/window/CropView.h"
#include "app/window/ImportDlg.h"
#include "app/window/WindowPrompts.h"
#include "convert/VideoClip.h"

#include <numeric>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>

namespace {

constexpr int kNoLoop = -1; // the loop box's "as the picture" value

// One row of the direction box: its text and the two options it stands for, which ApplyTiming
// writes to the import together.
struct DirectionChoice
{
    const char* text;
    bool reverse;
    bool pingPong;
};
// The row order is the item order in the box, and ApplyTiming finds a row again by the box's
// current index, so a new direction belongs here and not in the box alone.
constexpr DirectionChoice kDirections[] = {
    {"Forward", false, false},
    {"Reverse", true, false},
    {"Ping-pong", false, true},
    {"Reverse ping-pong", true, true},
};

// The range tooltip of a spin box, as the main window's edits give theirs: "Speed: 0.1 to 10".
QString RangeText(const QAbstractSpinBox* box)
{
    // The text starts with the accessible name, so a box has to be named before its tooltip reads
    // well; the limits are those the box has at the moment of the call.
    const QString name = box->accessibleName();
    if (const auto* spin = qobject_cast<const QSpinBox*>(box))
        return QStringLiteral("%1: %2 to %3").arg(name).arg(spin->minimum()).arg(spin->maximum());
    const auto* real = qobject_cast<const QDoubleSpinBox*>(box);
    return QStringLiteral("%1: %2 to %3")
        .arg(name)
        .arg(real != nullptr ? real->minimum() : 0.0)
        .arg(real != nullptr ? real->maximum() : 0.0);
}

} // namespace

QString DescribeFrameRange(int first, int last, int count, int durationCs)
{
    // A time in whole tenths gets one decimal and any other gets two, so no digit is lost: 160
    // hundredths give "1.6 s" and 165 give "1.65 s".
    return QStringLiteral("frames %1 to %2 of %3, %4 s")
        .arg(first)
        .arg(last)
        .arg(count)
        .arg(QString::number(durationCs / 100.0, 'f', durationCs % 10 == 0 ? 1 : 2));
}

// The signals are connected last, after every starting value is set. Connected earlier, the
// setValue calls here would run ApplyTiming or ApplyClip, which write to the import's options and
// start a run.
void CImportDlg::CreateFramingControls()
{
    m_rotateLeft = NewPictureButton("Rotate &left");
    m_rotateRight = NewPictureButton("Rotate ri&ght");
    m_flipHorizontal = NewPictureButton("Flip &horizontally");
    m_flipVertical = NewPictureButton("Flip verticall&y");
    const auto spin = [this](int lowest, int highest) {
        auto* box = new QSpinBox(this);
        box->setRange(lowest, highest);
        box->setEnabled(false);
        return box;
    };
    // Placeholder ranges: the number of frames is known only once the source is read, and
    // FollowFraming then sets the real limits.
    m_firstFrame = spin(0, 0);
    m_lastFrame = spin(0, 0);
    m_step = spin(1, 1);
    m_loop = spin(kNoLoop, 65535);
    // Qt shows the special text while the value equals the box's minimum, so kNoLoop has to stay
    // the lowest value of the range.
    m_loop->setSpecialValueText(QStringLiteral("As the picture"));
    m_loop->setValue(kNoLoop);
    m_speed = new QDoubleSpinBox(this);
    m_speed->setRange(kMinSpeed, kMaxSpeed);
    m_speed->setDecimals(2);
    m_speed->setSingleStep(0.1);
    m_speed->setValue(1.0);
    m_speed->setSuffix(QStringLiteral("×"));
    m_speed->setEnabled(false);
    m_direction = new QComboBox(this);
    for (const DirectionChoice& choice : kDirections)
        m_direction->addItem(QString::fromUtf8(choice.text));
    m_direction->setEnabled(false);
    m_firstThumbnail = new QLabel(this);
    m_lastThumbnail = new QLabel(this);
    for (QLabel* label : {m_firstThumbnail, m_lastThumbnail}) {
        // The two extra pixels each way leave room for the one-pixel box line around a thumbnail
        // of full size.
        label->setFixedSize(kThumbnailWidth + 2, kThumbnailHeight + 2);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
    }
    m_range = new QLabel(this);
    m_range->setTextFormat(Qt::PlainText);
    m_clipLength = new QLabel(this);
    m_clipLength->setTextFormat(Qt::PlainText);
    const auto seconds = [this] {
        auto* box = new QDoubleSpinBox(this);
        box->setDecimals(1);
        box->setSingleStep(0.5);
        box->setSuffix(QStringLiteral(" s"));
        box->setEnabled(false);
        return box;
    };
    m_clipStart = seconds();
    m_clipDuration = seconds();
    m_clipStart->setRange(0.0, 0.0);
    // The range goes before the value, because a spin box clamps a new value to the range it has
    // at that moment.
    m_clipDuration->setRange(0.1, kMaxClipSeconds);
    m_clipDuration->setValue(kDefaultClipSeconds);
    ConnectFramingControls();
}

QLayout* CImportDlg::LayOutFramingControls()
{
    auto* turns = new QHBoxLayout;
    for (QPushButton* b : {m_rotateLeft, m_rotateRight, m_flipHorizontal, m_flipVertical})
        turns->addWidget(b);
    turns->addStretch();
    auto* range = new QHBoxLayout;
    range->addWidget(m_firstFrame);
    auto* to = new QLabel(QStringLiteral("t&o"), this);
    to->setBuddy(m_lastFrame);
    range->addWidget(to);
    range->addWidget(m_lastFrame);
    range->addStretch();
    auto* thumbnails = new QHBoxLayout;
    thumbnails->addWidget(m_firstThumbnail);
    thumbnails->addWidget(m_lastThumbnail);
    thumbnails->addStretch();
    auto* form = new QFormLayout;
    // Kept for FollowClip, which shows and hides the clip's rows as a whole, label and field
    // together.
    m_framingForm = form;
    form->addRow(QString(), m_clipLength);
    form->addRow(QStringLiteral("Start (&J):"), m_clipStart);
    form->addRow(QStringLiteral("Length (&Q):"), m_clipDuration);
    form->addRow(QString(), turns);
    form->addRow(QStringLiteral("&Frames:"), range);
    // The label of a row of several controls gives the focus to the first.
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(range)))
        label->setBuddy(m_firstFrame);
    form->addRow(QString(), thumbnails);
    form->addRow(QString(), m_range);
    form->addRow(QStringLiteral("&Keep every:"), m_step);
    form->addRow(QStringLiteral("Sp&eed:"), m_speed);
    form->addRow(QStringLiteral("Loop cou&nt:"), m_loop);
    form->addRow(QStringLiteral("D&irection:"), m_direction);
    return form;
}

void CImportDlg::WatchRefusals(QAbstractSpinBox* box)
{
    // The inner line edit is what reports a refused key, and the spin box gives no public access
    // to it, so it is looked up as a child.
    auto* edit = box->findChild<QLineEdit*>();
    if (edit == nullptr)
        return;
    connect(edit, &QLineEdit::inputRejected, this, [this, box] {
        m_prompts.Beep(this);
        // The text is made at the keystroke and not when connecting, since FollowFraming and
        // FollowClip move the limits while the dialog is open.
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), RangeText(box), box);
    });
}

void CImportDlg::ConnectFramingControls()
{
    // A left turn is given as 270 and not -90, because % keeps the sign in C++ and the stored
    // rotation would become negative.
    connect(m_rotateLeft, &QPushButton::clicked, this, [this] { Turn(270, false, false); });
    connect(m_rotateRight, &QPushButton::clicked, this, [this] { Turn(90, false, false); });
    connect(m_flipHorizontal, &QPushButton::clicked, this, [this] { Turn(0, true, false); });
    connect(m_flipVertical, &QPushButton::clicked, this, [this] { Turn(0, false, true); });
    for (QSpinBox* box : {m_firstFrame, m_lastFrame, m_step, m_loop}) {
        WatchRefusals(box);
        // Whichever control changes, ApplyTiming reads all of them again, so the handlers need not
        // say which one it was.
        connect(box, &QSpinBox::valueChanged, this, [this] { ApplyTiming(); });
    }
    WatchRefusals(m_speed);
    for (QDoubleSpinBox* box : {m_clipStart, m_clipDuration}) {
        WatchRefusals(box);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { ApplyClip(); });
    }
    connect(m_speed, &QDoubleSpinBox::valueChanged, this, [this] { ApplyTiming(); });
    connect(m_direction, &QComboBox::currentIndexChanged, this, [this] { ApplyTiming(); });
}

void CImportDlg::Turn(int32_t degrees, bool flipHorizontal, bool flipVertical)
{
    m_import.EditOptions([&](ImportOptions& options) {
        PictureTurn& turn = options.turn;
        // A mirror after a quarter turn is the other mirror before it: keep the turn's own order
        // (rotate, then mirror as seen) by turning the mirrors with the picture.
        if (degrees % 180 != 0)
            std::swap(turn.flipHorizontal, turn.flipVertical);
        // The sum wraps at a full turn: 270 and another 90 give 0. With the swap above, a picture
        // mirrored horizontally and then rotated right is stored as 90 with the vertical mirror; a
        // second right turn makes it 180 with the horizontal one.
        turn.rotate = (turn.rotate + degrees) % 360;
        // Exclusive or makes each mirror a toggle: pressing the same button twice restores the
        // picture, and a false argument leaves the flag alone.
        turn.flipHorizontal ^= flipHorizontal;
        turn.flipVertical ^= flipVertical;
        // The crop was in the picture as it was turned before.
        options.crop.reset();
    });
    // The view needs the turned picture and its size before FollowCropShape places a crop in it.
    // As the crop was just cleared, FollowCropShape starts no run of its own, and the one below is
    // the only one.
    ShowSourceView();
    FollowCropShape();
    StartRun();
}

// Called when a source has been read and after each timing change. It reads the step, direction
// and speed from the import's options, so those must be written before the call.
void CImportDlg::FollowFraming()
{
    const int count = m_source.frameCount;
    const bool animated = m_source.ok && count > 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_firstFrame, m_lastFrame, m_step, m_speed,
                                                      m_loop, m_direction})
        w->setEnabled(animated);
    const auto rangeTips = [this] {
        for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
                 m_firstFrame, m_lastFrame, m_step, m_speed, m_loop})
            box->setToolTip(RangeText(box));
    };
    if (!animated) {
        m_range->clear();
        rangeTips();
        return;
    }
    // Each end stays on its side of the other; the last starts at the animation's end.
    const QSignalBlocker first(m_firstFrame);
    // Moving a range or a value can emit valueChanged, which would call ApplyTiming and through it
    // this method again, with a new run each time; the blockers hold that back until the end.
    const QSignalBlocker last(m_lastFrame);
    const QSignalBlocker step(m_step);
    if (m_rangeCount != count) {
        // Another part of a clip read: the whole of it again.
        m_rangeCount = count;
        // The full range comes before the value, because limits narrowed for the earlier frames
        // would clamp the new ends.
        m_firstFrame->setRange(0, count - 1);
        m_firstFrame->setValue(0);
        m_lastFrame->setRange(0, count - 1);
        m_lastFrame->setValue(count - 1);
        m_step->setValue(1);
    }
    // With 5 and 20 chosen of 48 frames, the first may go from 0 to 20, the last from 5 to 47, and
    // the step from 1 to 16, the number of frames in the span.
    m_firstFrame->setRange(0, m_lastFrame->value());
    m_lastFrame->setRange(m_firstFrame->value(), count - 1);
    m_step->setRange(1, m_lastFrame->value() - m_firstFrame->value() + 1);
    // After the ranges are final, since the tooltips quote them.
    rangeTips();
    const PictureTurn& turn = m_import.Options().turn;
    const auto thumbnail = [&](QLabel* label, int index) {
        // There may be fewer thumbnails than frames; a frame without one clears the label, so that
        // the picture of another frame does not stay there.
        if (index < static_cast<int>(m_source.thumbnails.size()))
            label->setPixmap(QPixmap::fromImage(
                TurnedImage(m_source.thumbnails[static_cast<size_t>(index)], turn)));
        else
            label->clear();
    };
    thumbnail(m_firstThumbnail, m_firstFrame->value());
    thumbnail(m_lastThumbnail, m_lastFrame->value());
    const ImportOptions& options = m_import.Options();
    // Taken from the boxes and not from the options, which hold kOpenEnd in place of an end that
    // lies at the animation's edge.
    const FrameSpan span{m_firstFrame->value(), m_lastFrame->value()};
    // The time comes from the source's delays, stepped, ordered and sped up by the same options
    // the run gets, so the label is right before any run ends. The sum is in hundredths of a
    // second, as DescribeFrameRange expects.
    const std::vector<TimedFrame> plan =
        PlanPlayback(SteppedDelays(m_source.delays, span, options.frameStep), options.reverse,
                     options.pingPong, options.speed);
    const int duration = std::accumulate(
        plan.begin(), plan.end(), 0, [](int sum, const TimedFrame& f) { return sum + f.delay; });
    m_range->setText(DescribeFrameRange(span.first, span.last, count, duration));
}

void CImportDlg::ApplyTiming()
{
    const int count = m_source.frameCount;
    const int first = m_firstFrame->value();
    const int last = m_lastFrame->value();
    // A box with no current item has the index -1; the clamp turns that into the first row,
    // Forward.
    const DirectionChoice& direction =
        kDirections[std::clamp(m_direction->currentIndex(), 0, int(std::size(kDirections)) - 1)];
    m_import.EditOptions([&](ImportOptions& options) {
        // The whole animation is no range at all, as on the command line.
        options.frames.first = first == 0 ? kOpenEnd : first;
        // Of 48 frames, 0 to 47 leaves both ends open, while 5 to 47 stores 5 and leaves just the
        // last open.
        options.frames.last = last == count - 1 ? kOpenEnd : last;
        options.frameStep = m_step->value();
        options.speed = m_speed->value();
        options.loop =
            m_loop->value() == kNoLoop ? std::nullopt : std::optional<int32_t>(m_loop->value());
        options.reverse = direction.reverse;
        options.pingPong = direction.pingPong;
    });
    // After the options are written, because the kept time is worked out from them.
    FollowFraming();
    StartRun();
}

void CImportDlg::FollowClip()
{
    const bool clip = m_source.clip;
    // A source that is no clip hides these rows altogether, where the frame controls of a still
    // picture stay visible but disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{m_clipLength, m_clipStart, m_clipDuration}) {
        m_framingForm->setRowVisible(w, clip);
        w->setEnabled(clip);
    }
    for (QAbstractSpinBox* box :
         std::initializer_list<QAbstractSpinBox*>{m_clipStart, m_clipDuration})
        box->setToolTip(RangeText(box));
    if (!clip)
        return;
    m_clipLength->setText(QStringLiteral("A clip of %1")
                              .arg(QString::fromStdString(FormatClipTime(m_source.clipSeconds))));
    // Without the blockers, a clamped start or duration would call ApplyClip, which reads the
    // source again and comes back here.
    const QSignalBlocker start(m_clipStart);
    const QSignalBlocker duration(m_clipDuration);
    // A clip whose length is not known counts as kMaxClipSeconds long, so that a start can still
    // be chosen.
    const double length = m_source.clipSeconds > 0 ? m_source.clipSeconds : kMaxClipSeconds;
    m_clipStart->setRange(0.0, length);
    // What is left after the start, at most kMaxClipSeconds. With 12 s and a start of 10 the room
    // is 2 s, and a duration of 5 drops to 2; a start at the very end still leaves 0.1, so the
    // range below does not turn over.
    const double room = std::min(kMaxClipSeconds, std::max(0.1, length - m_clipStart->value()));
    m_clipDuration->setRange(0.1, room);
    m_clipDuration->setValue(std::min(m_clipDuration->value(), room));
    for (QAbstractSpinBox* box :
         std::initializer_list<QAbstractSpinBox*>{m_clipStart, m_clipDuration})
        box->setToolTip(RangeText(box));
}

void CImportDlg::ApplyClip()
{
    m_import.EditOptions([&](ImportOptions& options) {
        options.clip.start = m_clipStart->value();
        options.clip.duration = m_clipDuration->value();
        // The frames are those of the part taken: all of them, until chosen again.
        options.frames = FrameRange();
        options.frameStep = 1;
    });
    // This works from the source read earlier; TakeSource calls it again when the new read
    // arrives. ReadSource has to follow the edit of the options, because it takes the clip's part
    // from them.
    FollowClip();
    ReadSource();
    StartRun();
}

void CImportDlg::ReadSource()
{
    // Dropped first: the assignment alone would build the new reader while the old one still
    // existed.
    m_sourceReader.reset();
    m_sourceReader = std::make_unique<CSourceReader>(
        m_import.Bytes(),
        [this](SourcePicture read) {
            auto source = std::make_shared<SourcePicture>(std::move(read));
            // Queued, so that TakeSource touches the widgets on the dialog's own thread; a call
            // still waiting when the dialog is destroyed is dropped with it.
            QMetaObject::invokeMethod(
                this, [this, source] { TakeSource(source); }, Qt::QueuedConnection);
        },
        m_import.Options().clip);
}
