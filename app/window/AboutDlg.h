// The About box: the program's icon, name and version. It owns nothing but its widgets and closes
// with its OK button (or Enter, or Escape).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Controls by their numbers: 1020 the program's name, 1021 its version, 1 the OK button.
    QWidget* Control(int id) const;
    QLabel* ThirdLabel() const { return m_third; }
    QLabel* IconLabel() const { return m_icon; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_program = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_third = nullptr;
    QPushButton* m_ok = nullptr;
};
