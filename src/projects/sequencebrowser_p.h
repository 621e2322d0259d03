#pragma once

#include "projects/sequencebrowser.h"

#include <QModelIndex>

class SequenceModelItemDelegate;

class SequenceBrowser::SequenceBrowserPrivate : public QObject
{
    Q_OBJECT

public:
    explicit SequenceBrowserPrivate(SequenceBrowser *browser);

    SequenceView *view = nullptr;
    SequenceBrowser *q;
    SequenceModelItemDelegate *delegate = nullptr;
    SequenceModel *model = nullptr;
    //! Set while this browser announces its own selection, so the echo is ignored.
    bool announcingSelection = false;
    //! Set while the selection is rebuilt from another view's announcement.
    bool selectingFromSequence = false;

public slots:
    void onAspectRatioChanged();
    void onSectionResized(int index, int oldSize, int newSize);
    void onEntryActivated(const QModelIndex &index);
    void onTableSelectionChanged();
    void onSequenceSelectionChanged(const QList<int> &ids);
    void onOpenEntry(Kelm::SequenceEntry entry);
};
