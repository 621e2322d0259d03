#pragma once

#include "projects/projectview.h"

#include <QPersistentModelIndex>

class ProjectModel;
class ProjectSortModel;
class QMenu;

class ProjectView::ProjectViewPrivate : public QObject
{
    Q_OBJECT

public:
    explicit ProjectViewPrivate(ProjectView *view);
    ~ProjectViewPrivate() override;

    QModelIndex currentSourceIndex() const;
    QModelIndexList selectedSourceIndexes() const;
    QList<AssetEntry> selectedEntries() const;
    //! Every index after all of its descendants in the list.
    static QList<QPersistentModelIndex> childrenFirst(const QList<QPersistentModelIndex> &indexes);
    //! Makes the source index current in the view and shows the new sequence.
    void chooseNewSequence(const QModelIndex &sourceIndex);
    //! Fills the context menu for the selection; false when it has nothing to offer.
    bool buildContextMenu(QMenu *menu);

    ProjectView *view;
    ProjectModel *model = nullptr;
    ProjectSortModel *proxy = nullptr;

public slots:
    void onItemActivated(const QModelIndex &sortIndex);
    void onCustomContextMenuRequested(const QPoint &pt);
    void onDeleteCurrentItem();
    void onDeleteSelectedItems();
    void onAddUserFolder();
    void onAddUserSequence();
    void onAddSharedResource();
    void onRemoveUserFolder();
    void onCopySequenceFromCurrentItem();
    void onPasteSequenceFromClipBoard();
    void onGenerateSequenceAAF();
    void onGenerateMulticamSequenceAAF();
};
