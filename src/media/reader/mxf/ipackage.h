#pragma once

#include <QByteArray>
#include <QList>

namespace Mxf {

class Track;

//! What the reader keeps of a package once the partitions are dropped: its
//! UMID and its tracks.
struct IPackage
{
    virtual ~IPackage();
    //! The 32-byte package UID, or empty.
    virtual QByteArray umid() const = 0;
    //! In the order they were attached.
    virtual QList<Track *> tracks() const = 0;
};

} // namespace Mxf
