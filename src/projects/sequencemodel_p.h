#pragma once

#include "projects/sequencemodel.h"
#include "util/picturefetch.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>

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

    //! An entry moved here from another sequence: the source is taken away (its
    //! markers copied onto the copy first) only once the copy is stored, and
    //! stays when the copy is not.
    struct PendingMove
    {
        int copyKey = 0;
        Kelm::SequencePtr source;
        Kelm::SequenceEntry sourceEntry;
        bool working = false;
    };
    QList<PendingMove> moves;
    QTimer moveCheck;
    void checkMoves();
    void finishMove(int copyKey, bool markersCopied);
    //! The live entry of this model's sequence with \a key; a default one when none.
    Kelm::SequenceEntry entryWithKey(int key) const;
    //! The models of the process, for a drop to find the one its rows came from.
    static QList<SequenceModel *> &live();

public slots:
    void onEntryChanged(Kelm::SequenceEntry entry);
    void onEntriesChanged();
    void onValidChanged(bool valid);
    void onThumbnailArrived(quint64 key, const QImage &image);
};
