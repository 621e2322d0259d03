/*
 * Passes thumbnails from the request side to the GUI side through one map, whose mutex also covers
 * the closed flag, so a picture cannot slip in between closing and clearing.
 */
#include "logger/capturestore.h"

#include <QDebug>
#include <QMutexLocker>

void CaptureStore::setThumbnail(const CaptureDescription &capture, const QPixmap &picture)
{
    if (picture.isNull()) {
        qWarning() << "null thumbnail for capture";
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (!m_closed)
        m_thumbnails.insert(capture.captureId, qMakePair(capture, picture));
}

bool CaptureStore::takeFirst(CaptureDescription *capture, QPixmap *picture)
{
    QMutexLocker lock(&m_mutex);
    if (m_thumbnails.isEmpty())
        return false;
    // Keys are sorted, so begin() is the smallest id; both values are copied before erase.
    const auto first = m_thumbnails.begin();
    *capture = first->first;
    *picture = first->second;
    m_thumbnails.erase(first);
    return true;
}

void CaptureStore::close()
{
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    m_thumbnails.clear();
}

bool CaptureStore::isClosed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}
