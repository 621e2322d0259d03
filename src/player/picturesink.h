#pragma once

#include "media/ownedpicture.h"

#include <functional>
#include <vector>

//! Where the pacing thread hands its pictures: safe to call from that
//! thread; the picture reaches the view on the GUI thread.
class PictureSink
{
public:
    virtual ~PictureSink();
    //! A null picture clears the view. A picture only views its memory, which
    //! its decoder may use again for the next frame: an implementation keeps
    //! it through copyOf() before it leaves the call.
    virtual void offerPicture(const Media::Picture &picture) = 0;

    //! Work a picture needs before it can be shown that does not show it
    //! (a view sampling it at its size), done on the pacing thread while the
    //! picture waits for its time rather than once that has come. The
    //! offerPicture() of the same picture that follows uses it; a picture
    //! offered without it is prepared there.
    virtual void preparePicture(const Media::Picture &picture) { Q_UNUSED(picture) }

    //! Whether the last picture offered is still on its way to the screen, so
    //! that a picture offered now would replace it unseen. Asked from the
    //! pacing thread; a sink that draws nothing never makes it wait.
    virtual bool awaitsScreen() const { return false; }

    //! The pictures the sink has let go of since the last call (the view
    //! drew a later one), for the caller to drop where a wait is harmless:
    //! the last reference to a decoder's buffer hands it back to the
    //! decoder's pool, whose lock the decoder may hold for a long while as it
    //! allocates, and the thread that draws must not wait for that. Asked
    //! from the pacing thread after each offer.
    virtual std::vector<Media::OwnedPicture> takeLetGo() { return {}; }

    //! Called, on any thread, whenever awaitsScreen() may have turned false;
    //! set and cleared on the thread that owns the sink, before the pacing
    //! thread uses it and after it has ended.
    void setScreenChanged(const std::function<void()> &changed) { m_screenChanged = changed; }

    //! A picture that owns (or holds) its pixels, with the source's aspect
    //! ratio and Y'CbCr matrix; null for a null picture. The source's own
    //! block when its decoder keeps held buffers, else a plain copy.
    static Media::OwnedPicture copyOf(const Media::Picture &picture);

protected:
    void screenChanged() const
    {
        if (m_screenChanged)
            m_screenChanged();
    }

private:
    std::function<void()> m_screenChanged;
};
