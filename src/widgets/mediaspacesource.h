#pragma once

#include "data/mediaspacedata.h"

#include <QList>
#include <QObject>

namespace Storage {

//! Tells the panels that the registered source's list may have changed; they
//! read the new list from the source. Lives on the GUI thread.
class MediaSpaceNotifier : public QObject
{
    Q_OBJECT

signals:
    void mediaSpacesChanged();
};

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
    //! The process-wide announcer of the registered source's changes.
    static MediaSpaceNotifier *notifier();
};

} // namespace Storage
