#pragma once

#include "util/stoprequest.h"

#include <QtGlobal>

#include <atomic>

namespace Util {

//! A file or buffer (`StoppableDevice<QFile>`, `StoppableDevice<QBuffer>`) whose
//! reads fail once the reading thread is asked to stop (Util::stopRequested), so
//! that whatever parser reads it, in whatever loop, ends promptly on cancel or
//! quit; which tells how far it has been read, for a progress bar on another
//! thread; and which can end early at a limit, so that a file growing while it
//! is read is still read no further than was checked. A parse it stopped reads
//! as a failed one: its caller asks stopRequested() before it takes a result.
template <class Device>
class StoppableDevice : public Device
{
public:
    using Device::Device;

    //! The furthest position read so far; safe to ask from any thread.
    qint64 reached() const { return m_reached->load(std::memory_order_relaxed); }
    //! Where reached() is also kept, for a window that outlives this device.
    void setReachedCounter(std::atomic<qint64> *counter) { m_reached = counter ? counter : &m_ownReached; }
    //! Reads end (as at the end of the data) at \a limit bytes; negative: no limit.
    void setReadLimit(qint64 limit) { m_limit = limit; }

    bool seek(qint64 position) override
    {
        if (!Device::seek(position))
            return false;
        m_devicePosition = position;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (Util::stopRequested()) {
            this->setErrorString(QStringLiteral("reading was stopped"));
            return -1;
        }
        // Where the device itself stands: ahead of pos() by what the device's
        // own buffer holds.
        const qint64 at = m_devicePosition;
        if (m_limit >= 0)
            maxSize = qBound<qint64>(0, m_limit - at, maxSize);
        if (maxSize == 0)
            return 0;
        const qint64 read = Device::readData(data, maxSize);
        if (read > 0)
            m_devicePosition += read;
        if (read > 0 && at + read > m_reached->load(std::memory_order_relaxed))
            m_reached->store(at + read, std::memory_order_relaxed);
        return read;
    }

private:
    std::atomic<qint64> m_ownReached{0};
    std::atomic<qint64> *m_reached = &m_ownReached;
    qint64 m_limit = -1;
    qint64 m_devicePosition = 0;
};

} // namespace Util
