#pragma once

#include "media/packet.h"

#include <QDir>

#include <memory>

namespace Media {

//! A folder of one elementary-stream access unit per file, each file named
//! by its frame number in eight decimal digits.
class RawDir
{
public:
    //! Counts the frames at once: 0 when the numbering does not run
    //! without gaps from 00000000.
    explicit RawDir(const QDir &dir);
    virtual ~RawDir();

    int frameCount() const { return m_frameCount; }
    //! The frame's file read whole, or null (with a warning).
    std::unique_ptr<OwnedPacket> packet(int frame) const;
    QString pathOf(int frame) const;

private:
    QDir m_dir;
    qint32 m_frameCount = 0;
};

} // namespace Media
