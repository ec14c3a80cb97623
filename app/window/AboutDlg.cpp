// The About box.
#include "app/window/AboutDlg.h"

#include "app/Messages.h"
#include "app/window/DialogFont.h"
#include "app/window/DialogUnits.h"
#include "app/window/Resources.h"

#include <QLabel>
#include <QPushButton>

// Builds a fixed-size dialog of child widgets, which Qt deletes with it, and lets callers look
// some of them up by number.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About..."));
    // Naming the hints replaces Qt's default set, so no other title bar buttons are requested.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(DluToPixelX(188), DluToPixelY(82));

    m_icon = new QLabel(this);
    const QPixmap icon = LoadAboutIcon();
    m_icon->setPixmap(icon);
    // Only the position is in dialog units; the size is the pixmap's own, so the icon is not
    // scaled.
    m_icon->setGeometry(QRect(QPoint(DluToPixelX(10), DluToPixelY(10)), icon.size()));

    m_program = new QLabel(QStringLiteral("Program"), this);
    m_program->setGeometry(DluRect(40, 10, 138, 8));
    m_version = new QLabel(QStringLiteral("Version"), this);
    m_version->setGeometry(DluRect(40, 25, 138, 8));
    m_third = new QLabel(QStringLiteral("Caller ID picture templates"), this);
    m_third->setGeometry(DluRect(40, 40, 139, 8));
    for (QLabel* label : {m_program, m_version, m_third}) {
        // Qt's default format would guess from the text whether it is markup; this shows it
        // literally.
        label->setTextFormat(Qt::PlainText);
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(DluRect(68, 60, 50, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_program->setText(QString::fromUtf8(kAboutProgram));
    m_version->setText(QString::fromUtf8(kAboutVersion));
    ApplyDialogFont(this);
}

QWidget* CAboutDlg::Control(int id) const
{
    // The third label and the icon have no number here, so callers get null for them.
    switch (id) {
    case 1:
        return m_ok;
    case 1020:
        return m_program;
    case 1021:
        return m_version;
    default:
        return nullptr;
    }
}
