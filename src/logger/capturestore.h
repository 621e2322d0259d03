#pragma once

#include "data/capturedescription.h"

#include <QMap>
#include <QMutex>
#include <QPair>
#include <QPixmap>

//! Where the thumbnail requests of the capture view leave their pictures for the
//! GUI thread: the last picture per capture id. Shared by the view and its
//! requests, so a request that outlives the view writes into a live store; once
//! closed (the view going), the store takes nothing more.
class CaptureStore
{
public:
    CaptureStore() = default;
    CaptureStore(const CaptureStore &) = delete;
    CaptureStore &operator=(const CaptureStore &) = delete;

    //! Replaces the entry of the capture's id; a null picture is refused with a warning.
    void setThumbnail(const CaptureDescription &capture, const QPixmap &picture);
    //! Takes out the entry with the smallest capture id; false when there is none.
    bool takeFirst(CaptureDescription *capture, QPixmap *picture);
    //! Drops what is held and refuses every later picture.
    void close();
    bool isClosed() const;

private:
    mutable QMutex m_mutex;
    QMap<int, QPair<CaptureDescription, QPixmap>> m_thumbnails;
    bool m_closed = false;
};
