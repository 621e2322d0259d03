#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

//! What became of the pictures handed to a view: drawn by one of its paints,
//! or replaced by a later picture before any paint drew them. Written on the
//! GUI thread (and by the hand-over), read on any.
struct PictureCounts
{
    std::atomic<qint64> shown{0};
    std::atomic<qint64> unseen{0};
    //! Whether the view holds a picture that a paint of its will draw and
    //! none has yet.
    std::atomic<bool> awaitingPaint{false};
    //! Whether the view could paint when it last took a picture or painted:
    //! a hidden view's pictures wait for nobody, in the hand-over included.
    std::atomic<bool> viewCanPaint{true};
    //! Told on the GUI thread when awaitingPaint turns false; set before any
    //! view uses the counts.
    std::function<void()> painted;
};

//! A view's current picture on its way to the screen. Used on the GUI thread.
class PendingPicture
{
public:
    void setCounts(PictureCounts *counts) { m_counts = counts; }
    //! The view took another picture; a null one only clears the view. A
    //! view that cannot paint now (hidden, not exposed) keeps nobody waiting
    //! for its paint.
    void taken(bool isPicture, bool canPaint = true)
    {
        if (m_pending && m_counts)
            m_counts->unseen.fetch_add(1, std::memory_order_relaxed);
        m_pending = isPicture;
        if (m_counts)
            m_counts->viewCanPaint.store(canPaint, std::memory_order_release);
        awaiting(isPicture && canPaint);
    }
    //! A paint drew the current picture.
    void drawn()
    {
        if (m_pending && m_counts)
            m_counts->shown.fetch_add(1, std::memory_order_relaxed);
        m_pending = false;
        if (m_counts)
            m_counts->viewCanPaint.store(true, std::memory_order_release);
        awaiting(false);
    }
    //! The view stopped painting (hidden, not exposed): its picture, if it
    //! is drawn at all, is drawn later.
    void paintsHeld()
    {
        if (m_counts)
            m_counts->viewCanPaint.store(false, std::memory_order_release);
        awaiting(false);
    }

private:
    void awaiting(bool waits)
    {
        if (!m_counts)
            return;
        m_counts->awaitingPaint.store(waits, std::memory_order_release);
        if (!waits && m_counts->painted)
            m_counts->painted();
    }

    PictureCounts *m_counts = nullptr;
    bool m_pending = false;
};
