#pragma once

#include <QImage>
#include <QMap>
#include <QPair>
#include <QReadWriteLock>
#include <QString>

namespace Util {

//! The process-wide cache of file-type icons, keyed by the lower-case name (a
//! file name or suffix) and the size rounded down to a power of two. Lookups
//! may come from any thread; icons are fetched on the GUI thread only, so a
//! miss elsewhere gives a null image that is not stored.
class ThumbnailCache
{
public:
    static ThumbnailCache &instance();

    //! The icon for files of that kind; a kind without an icon is asked once
    //! and answered with a null image from then on.
    QImage thumbnail(const QString &name, int size);

private:
    ThumbnailCache() = default;
    friend struct ThumbnailCacheHolder;

    QReadWriteLock m_lock;
    QMap<QPair<QString, int>, QImage> m_images;
};

//! The icon theme's image for the type of files with that suffix (a leading
//! "." is added when missing): 16 pixels below size 17, else 32. Null when the
//! theme has none or when called off the GUI thread.
QImage shellIcon(const QString &name, int size);

} // namespace Util
