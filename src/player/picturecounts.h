#pragma once

#include <QtGlobal>

#include <atomic>

//! What became of the pictures handed to a view: drawn by one of its paints,
//! or replaced by a later picture before any paint drew them. Written on the
//! GUI thread (and by the hand-over), read on any.
struct PictureCounts
{
    std::atomic<qint64> shown{0};
    std::atomic<qint64> unseen{0};
};

//! A view's current picture on its way to the screen. Used on the GUI thread.
class PendingPicture
{
public:
    void setCounts(PictureCounts *counts) { m_counts = counts; }
    //! The view took another picture; a null one only clears the view.
    void taken(bool isPicture)
    {
        if (m_pending && m_counts)
            m_counts->unseen.fetch_add(1, std::memory_order_relaxed);
        m_pending = isPicture;
    }
    //! A paint drew the current picture.
    void drawn()
    {
        if (m_pending && m_counts)
            m_counts->shown.fetch_add(1, std::memory_order_relaxed);
        m_pending = false;
    }

private:
    PictureCounts *m_counts = nullptr;
    bool m_pending = false;
};
