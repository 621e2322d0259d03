#pragma once

#include "browser/assetview.h"
#include "search/filter.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QHeaderView;
class QItemSelectionModel;
class QShortcut;
class QVBoxLayout;
class QWidget;

class AssetView::MediaViewPrivate : public QObject
{
    Q_OBJECT

public:
    explicit MediaViewPrivate(AssetView *view);
    ~MediaViewPrivate() override;

    void rebuildModel(int mode);
    void updateIconLayout();
    //! Widens the size, resolution and capture-time columns to what they show,
    //! while the layout is the first start's (no stored one, nothing resized
    //! by the user).
    void fitColumnsToContents();
    bool openEntryInProjectHandled = false;
    bool openCapturesHandled = false;
    bool fitColumns = false;
    bool fittingColumns = false;
    // The layout last handed out while the columns still followed their
    // contents: restoring it (the browser keeps the layout across a new store)
    // is no sizing by the user.
    mutable QByteArray fittedState;
    MediaMetaDataModel *createModel(int mode) const;
    QHeaderView *sortHeader() const;

    struct Form
    {
        QVBoxLayout *verticalLayout = nullptr;
        QStackedWidget *fileViewStack = nullptr;
        QWidget *page = nullptr;
        QListView *listView = nullptr;
        QWidget *page_2 = nullptr;
        QTableView *tableView = nullptr;
        QWidget *page_3 = nullptr;
        QTreeView *treeView = nullptr;
    } ui;
    int thumbnailWidth = 0;
    AssetViewItemDelegate *delegate = nullptr;
    int viewMode = 0;
    int dragDropMode = 1;
    QShortcut *selectAllShortcut = nullptr;
    QShortcut *deleteShortcut = nullptr;
    QAbstractItemView *currentItemView = nullptr;
    // The browser parents its stores to itself as well: whoever goes first deletes it.
    QPointer<AssetDataStore> store;
    MediaMetaDataModel *model = nullptr;
    QItemSelectionModel *selectionModel = nullptr;
    MediaMetaDataSortModel *sortModel = nullptr;
    AssetEntry currentEntry;
    AssetView *view;

signals:
    void entryChosen(AssetEntry entry);

public slots:
    void onTemplateChanged();
    void onFirstEntryAdded();
    void onEntryActivated(const QModelIndex &index_);
    void onSelectAll();
    void onFilesChanged();
    void onDeleteAssetsShortcut();
    void onHeaderCustomContextMenuRequested(const QPoint &pt);
    void onHeaderCustomContextMenuActionTriggered(QAction *action);
    void onCustomContextMenuRequested(const QPoint &pt);
    void onSearchByClipName();
    void onSearchByCaptureTime();
    void onSearchByMasterClip();
    void onSearchByVirtualMasterClip();
    void onExploreToClip();
    void onOpenClip();
    void onSearchByParentClip();
    void onSearchByVirtualParentClip();
    void onSearchByCapture();
    void onOpenSequenceInProject();
    void onDeleteAssetsMetaData();
    void onDeleteAssetsProxy();
    void onDeleteAssetsFiles();
    void onDeleteAssetsBackups();
    void onDeleteAssets();
    void onDeleteTypeView();
    void onDownloadProxy();
    void onCreateCapture();
    void onImport();
    void onExport();
    void onExportMarkers();
    void onUpdateMetaData();
    void onScanAsset();
    void onActivateAutomationTemplate();
    void copyItemsToClipBoard(const QString &item);
    void onCopyAssetName();
    void onCopyAssetID();
    void onCopyItemID();
    void onOpenInterleavedViewOfCaptures();

public:
    //! Whether the signed-in user may delete the entry: not under an archive lock,
    //! and another user's files only with the right to delete all files.
    static bool canDelete(const AssetEntry &entry);
    //! Whether the signed-in user has every one of the feature bits.
    static bool hasFeatures(int features);
    static bool canDeleteAll(const QList<AssetEntry> &entries);
    //! The selected entries a deletion works on: no sequences, each clip once.
    QList<AssetEntry> deletableEntries() const;
    void quickDelete(int kinds);
    //! The locations a scan of the entry names.
    static QList<Kelm::LocationData> scanLocations(const AssetEntry &entry);
    //! The automation service the menu and its actions use.
    static const AssetView::Automation &automation();
    QMenu *buildContextMenu();
    void searchCurrentClip(const QList<Search::Filter> &filters);
};
