// The up-down control of the numeric edits.
#include "app/window/UpDownCtrl.h"

#include "app/TemplateDocument.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

// Keeps a number in step with a line edit's text. Button clicks and the Up and Down keys caught in
// eventFilter meet in Step, which reads the edit through Pos, clamps the sum and writes it back
// through SetPos. The edit's text wins while it is a number within the range; m_pos is the
// fallback.
CUpDownCtrl::CUpDownCtrl(QWidget* parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    for (QToolButton* button : {m_up, m_down}) {
        // Like its model, the control is no tab stop: the keyboard reaches it through the edit.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setAutoRaise(false);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownCtrl::SetBuddy(QLineEdit* edit)
{
    if (m_buddy != nullptr) {
        m_buddy->removeEventFilter(this);
    }
    m_buddy = edit;
    if (m_buddy == nullptr) {
        return;
    }
    m_buddy->installEventFilter(this);
    QRect buddyRect = m_buddy->geometry();
    // The edit must already be laid out, because its geometry is split here: a 60-pixel edit and a
    // 16-pixel control become 44 and 16. A second call with the same edit narrows it again.
    const int ownWidth = std::min(width(), buddyRect.width() - 1);
    buddyRect.setWidth(buddyRect.width() - ownWidth);
    m_buddy->setGeometry(buddyRect);
    setGeometry(buddyRect.right() + 1, buddyRect.top(), ownWidth, buddyRect.height());
}

void CUpDownCtrl::SetRange(int lower, int upper)
{
    m_lower = std::min(lower, upper);
    m_upper = std::max(lower, upper);
    // The edit's text stays as it is, even when this moves m_pos.
    m_pos = std::clamp(m_pos, m_lower, m_upper);
}

void CUpDownCtrl::SetPos(int pos)
{
    m_pos = std::clamp(pos, m_lower, m_upper);
    if (m_buddy != nullptr) {
        m_buddy->setText(QString::number(m_pos));
    }
}

int CUpDownCtrl::Pos() const
{
    if (m_buddy != nullptr) {
        const QByteArray text = m_buddy->text().toLatin1();
        int32_t value = 0;
        // With a range of 0 to 100, a typed 250 is passed over and stepping continues from m_pos.
        if (ParseEditNumber(text.constData(), &value) && value >= m_lower && value <= m_upper) {
            return value;
        }
    }
    return m_pos;
}

void CUpDownCtrl::Step(int delta)
{
    // Keys arrive through the edit, which may be enabled while this control is not.
    if (!isEnabled()) {
        return;
    }
    const int current = Pos();
    const int next = std::clamp(current + delta, m_lower, m_upper);
    SetPos(next);
}

bool CUpDownCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUpDownCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}
