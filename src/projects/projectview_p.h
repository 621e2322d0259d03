#pragma once

#include "data/userdata.h"
#include "projects/clipmarkfolder.h"
#include "projects/projectview.h"
#include "session/automationitem.h"
#include "widgets/projecthandovers.h"

#include <QPersistentModelIndex>

#include <functional>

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
    //! What deleting the selection removes: the entries the user may change, and
    //! the folders that are empty once those (and their emptied sub-folders) go.
    struct Deletion
    {
        QList<QPersistentModelIndex> entries;
        QList<QPersistentModelIndex> folders;
    };
    Deletion deletion() const;
    QList<AssetEntry> selectedEntries() const;
    //! Every index after all of its descendants in the list.
    static QList<QPersistentModelIndex> childrenFirst(const QList<QPersistentModelIndex> &indexes);
    //! Makes the source index current in the view and shows the new sequence.
    void chooseNewSequence(const QModelIndex &sourceIndex);
    //! Fills the context menu for the selection; false when it has nothing to offer.
    bool buildContextMenu(QMenu *menu);
    //! The clips to restore under a tree, sub-folders first, a sequence's entries in order.
    static Zuv::ZuvRestoreEntryList restoreEntries(const ClipMarkFolder &tree);
    static QList<AutomationItem> automationItems(const QList<AssetEntry> &entries);

    // What the menu asks of the session and the desktop; by default the signed-in
    // user's rights, the automation service and the asset's own file actions.
    std::function<bool(Kelm::Features)> hasFeatures;
    std::function<QStringList(const QList<AutomationItem> &)> automationTemplates;
    std::function<bool(const QString &, const QList<AutomationItem> &)> triggerAutomation;
    std::function<bool(const AssetEntry &)> showInExplorer;
    std::function<bool(const AssetEntry &)> openWithDefaultApplication;
    //! Runs the proxy download of the entries (a modal dialog by default).
    std::function<void(const QList<AssetEntry> &)> downloadProxies;

    //! Selects the row of the sequence openEntry asked for once the levels read
    //! so far hold it; the levels on the way are read meanwhile.
    void selectPendingSequence();
    //! Asks the metadata service, off the window's thread, for the current sequence's AAF.
    void generateSequenceAAF(bool multicam);
    void exportWithLogEntries(const ProjectHandOvers::ExportRecords &records);

    ProjectView *view;
    ProjectModel *model = nullptr;
    ProjectSortModel *proxy = nullptr;
    //! The sequence whose row is to be selected when it arrives; -1 for none.
    int pendingSequence = -1;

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
    void onCreateRestoreJobFromCurrentItem();
    void onDownloadProxy();
    void onExport();
    void onActivateAutomationTemplate();
    void onExploreToClip();
    void onOpenClip();
};
