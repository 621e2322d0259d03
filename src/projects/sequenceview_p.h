#pragma once

#include "projects/sequenceview.h"

class QMenu;
class SequenceModel;

class SequenceView::SequenceViewPrivate : public QObject
{
    Q_OBJECT

public:
    explicit SequenceViewPrivate(SequenceView *view);

    //! The view's model when it is a sequence model holding a sequence.
    SequenceModel *sequenceModel() const;
    //! Fills the context menu; false when it has nothing to offer.
    bool buildContextMenu(QMenu *menu);

    SequenceView *q;

public slots:
    void onCustomContextMenuRequested(const QPoint &pt);
    void onDeleteCurrentItem();
    void onOpenCurrentItem();
    void onCopyToClipBoard();
    void onPasteFromClipBoard();
};
