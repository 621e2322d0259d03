#pragma once

#include "projects/sequencemodel.h"
#include "util/picturefetch.h"

#include <QHash>
#include <QImage>
#include <QList>

class SequenceModel::SequenceModelPrivate : public QObject
{
    Q_OBJECT

public:
    explicit SequenceModelPrivate(SequenceModel *model);

    //! Starts the model over from the sequence's entries as they are now.
    void reset();
    bool hasSequence() const { return sequence.data() != nullptr; }

    Kelm::SequencePtr sequence;
    //! The rows as last announced: the sequence may change on another thread
    //! before its signal arrives here, and the views must not see that early.
    QList<Kelm::SequenceEntry> rows;
    //! The row's picture by entry key; starts its fetch on first display.
    QImage thumbnail(const Kelm::SequenceEntry &entry) const;
    //! Thumbnails by entry key, fetched on first display.
    Util::PictureFetches *thumbnails;
    //! While set, the sequence's own announcements do not reset the model.
    bool busy = false;
    bool lastValid = false;
    SequenceModel *q;

public slots:
    void onEntryChanged(Kelm::SequenceEntry entry);
    void onEntriesChanged();
    void onValidChanged(bool valid);
    void onThumbnailArrived(quint64 key, const QImage &image);
};
