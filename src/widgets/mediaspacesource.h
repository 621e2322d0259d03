#pragma once

#include "data/mediaspacedata.h"

#include <QList>

namespace Storage {

//! Where the widgets learn the known media spaces. The storage-server client
//! registers itself as the source; until one is registered the list is empty.
class MediaSpaceSource
{
public:
    virtual ~MediaSpaceSource() = default;
    //! The cached list; may be empty before the first fetch has completed.
    virtual QList<Kelm::MediaSpaceData> mediaSpaces() = 0;

    //! The registered source, or null. Not owned.
    static MediaSpaceSource *instance();
    static void setInstance(MediaSpaceSource *source);
};

} // namespace Storage
