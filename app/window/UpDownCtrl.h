// The small up-down control beside each of the window's numeric edits: two arrow buttons and the
// Up and Down keys step the number in the edit (its "buddy") by one within a range, and setting
// the position writes the number into the edit. It clamps nothing the user types; the window's
// own edit handlers judge every text. Unlike QSpinBox it never rewrites or refuses what is typed,
// so the handlers see each keystroke exactly as it was made.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class CUpDownCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CUpDownCtrl(QWidget* parent);

    // Takes edit as the buddy: the control moves to the buddy's right edge, the buddy narrows by
    // the control's width, and the buddy's Up and Down keys step the position.
    void SetBuddy(QLineEdit* edit);
    QLineEdit* Buddy() const { return m_buddy; }

    // The range is kept in order, lower first; the position is clamped into it.
    void SetRange(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    // Clamps pos into the range, keeps it and writes it into the buddy as plain digits.
    void SetPos(int pos);
    // The buddy's number when it reads as one inside the range, else the last position set.
    int Pos() const;
    // One step up (+1) or down (-1) from Pos, stopping at the ends of the range.
    void Step(int delta);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};
