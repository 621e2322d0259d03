/*
 * Looks up file-type icons in the icon theme and keeps the images for later calls. thumbnail()
 * searches the map under a read lock, and on a miss on the GUI thread has shellIcon() fetch the
 * image, then stores it under a write lock.
 */
#include "util/thumbnailcache.h"

#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QThread>

Q_LOGGING_CATEGORY(lcIcons, "util.icons")

namespace Util {

namespace {

// Gives 32 for 48, and 1 for anything below 2, negative sizes included. Comparing with half the
// size keeps the doubling from overflowing.
int powerOfTwoAtMost(int size)
{
    int rounded = 1;
    while (size >= 2 && rounded <= size / 2)
        rounded *= 2;
    return rounded;
}

// Icons and pixmaps belong to the GUI thread.
bool onGuiThread()
{
    // The cast gives null when there is no application yet or it is not a GUI one, and both count
    // as not being on the GUI thread.
    const auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread();
}

constexpr int smallIconSize = 16;
constexpr int largeIconSize = 32;

} // namespace

// As a friend of ThumbnailCache it can construct one despite the private constructor.
struct ThumbnailCacheHolder
{
    ThumbnailCache cache;
};

ThumbnailCache &ThumbnailCache::instance()
{
    static ThumbnailCacheHolder holder;
    return holder.cache;
}

QImage ThumbnailCache::thumbnail(const QString &name, int size)
{
    const QPair<QString, int> key(name.toLower(), powerOfTwoAtMost(size));
    {
        // The block releases the read lock before the write lock is taken; asking for that while
        // still holding this one would deadlock.
        QReadLocker locker(&m_lock);
        const auto it = m_images.constFind(key);
        if (it != m_images.constEnd())
            return it.value();
    }
    if (!onGuiThread())
        return QImage();
    // Fetched without the lock: another thread may store the same icon meanwhile.
    qCDebug(lcIcons) << "thumbnail: fetching" << key.first << key.second;
    const QImage image = shellIcon(key.first, key.second);
    QWriteLocker locker(&m_lock);
    m_images.insert(key, image);
    return image;
}

QImage shellIcon(const QString &name, int size)
{
    const QString dotted = name.startsWith(QLatin1Char('.')) ? name : QLatin1Char('.') + name;
    if (!onGuiThread()) {
        qCDebug(lcIcons) << "thumbnail: not on the GUI thread for" << dotted;
        return QImage();
    }
    static const QMimeDatabase database;
    // Matching goes by the name alone, so no such file needs to exist: pdf is looked up as
    // file.pdf.
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("file") + dotted, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) {
        qCDebug(lcIcons) << "thumbnail: failed for" << dotted;
        return QImage();
    }
    const int pixels = size < 17 ? smallIconSize : largeIconSize;
    return icon.pixmap(pixels, pixels).toImage();
}

} // namespace Util
