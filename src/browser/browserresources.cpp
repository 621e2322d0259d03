/*
 * Registers the library's compiled-in images once and builds button icons from them by file name
 * suffix.
 */
#include "browser/browserresources.h"

#include <QPixmap>

#include <QtGlobal>

// Stays outside the namespace: Q_INIT_RESOURCE declares an external function, which would
// otherwise be taken for a member of BrowserResources and not link.
static void initBrowserQrc()
{
    Q_INIT_RESOURCE(browser);
}

namespace BrowserResources {

void initBrowserResources()
{
    // The initialiser of a local static runs on the first call only.
    static const bool done = (initBrowserQrc(), true);
    Q_UNUSED(done)
}

QIcon stateIcon(const QString &base)
{
    initBrowserResources();
    QIcon icon;
    const QString path = QStringLiteral(":/") + base;
    icon.addPixmap(QPixmap(path), QIcon::Normal, QIcon::Off);
    const QPixmap hover(path + QStringLiteral("_hover"));
    if (!hover.isNull())
        icon.addPixmap(hover, QIcon::Active, QIcon::Off);
    const QPixmap on(path + QStringLiteral("_on"));
    if (!on.isNull()) {
        icon.addPixmap(on, QIcon::Normal, QIcon::On);
        // A selected item shows the "_on" image even while its state is Off.
        icon.addPixmap(on, QIcon::Selected, QIcon::Off);
    }
    const QPixmap disabled(path + QStringLiteral("_disabled"));
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace BrowserResources
