// Loading the compiled-in pictures.
#include "app/window/Resources.h"

#include <QFile>

// Q_INIT_RESOURCE must be called outside any namespace; the resources live in this static
// library, so nothing else would pull them into the program.
static void InitWindowResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(window);
        return true;
    }();
    (void)done;
}

QIcon LoadWindowIcon()
{
    InitWindowResources();
    QIcon icon;
    for (const char* name : {":/icons/templatetool-32.png", ":/icons/templatetool-64.png",
                             ":/icons/templatetool-128.png"}) {
        const QPixmap pixmap(QString::fromLatin1(name));
        if (!pixmap.isNull()) {
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

QPixmap LoadAboutIcon()
{
    InitWindowResources();
    return QPixmap(QStringLiteral(":/icons/about-32.png"));
}
