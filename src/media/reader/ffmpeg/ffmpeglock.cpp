/*
 * Hands every caller the same mutex, created thread-safely on first use.
 */
#include "media/reader/ffmpeg/ffmpeglock.h"

#include <QDebug>
#include <QMutex>

QMutex *ffmpeg_global_init_lock()
{
    static QMutex lock;
    qDebug() << "ffmpeg_global_init_lock: " << static_cast<const void *>(&lock);
    return &lock;
}
