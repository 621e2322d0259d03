#pragma once

#include "browser/assetentry.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "data/searchsorting.h"
#include "session/automationitem.h"
#include "util/credentials.h"
#include "media/aspectratio.h"
#include "widgets/abstracttextzoominterface.h"

#include <QFrame>
#include <QSet>

#include <functional>

class AssetDataStore;
class AssetScanData;
class QAbstractItemView;
class QListView;
class QMenu;
class QStackedWidget;
class QTableView;
class QTreeView;
class MediaMetaDataModel;
class MediaMetaDataSortModel;
class AssetViewItemDelegate;

namespace Search {
class Description;
}

//! Shows the entries of one store as a details table, an icon grid, a list, a
//! captures tree or a folders tree (view modes 0, 1, 2, 4 and 5). Owns the
//! store it is given and deletes it when given the next one.
class AssetView : public QFrame, public AbstractTextZoomInterface
{
    Q_OBJECT

public:
    enum ViewMode { DetailsMode = 0, IconsMode = 1, ListMode = 2, CapturesMode = 4, FoldersMode = 5 };

    explicit AssetView(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~AssetView() override;

    void setStore(AssetDataStore *store);
    AssetDataStore *store() const;
    void refresh();
    void setViewMode(int mode);
    int viewMode() const;
    void setThumbnailSize(const QSize &size);
    void setAspectRatio(const Media::AspectRatio &ratio);
    QByteArray headerState() const;
    void restoreHeaderState(const QByteArray &state);
    //! The width at which the details table's \a column shows its values
    //! whole on one line (size, resolution, capture time); 0 for the others.
    int leastColumnWidth(int column) const;
    Search::Sorting sorting() const;
    QList<AssetEntry> selectedEntries() const;
    AssetEntry currentEntry() const;

    //! The context menu for the selection as it is now; null without a selection.
    QMenu *createContextMenu();
    //! Whether the owner acts on openEntryInProject and openCaptures. Until it
    //! says so, "Find in Project" and "Open Captures..." are shown disabled: a
    //! signal relayed by the browser reaches no one in a window without a
    //! project panel, and an item that does nothing must not look as if it did.
    void setOpenEntryInProjectHandled(bool handled);
    void setOpenCapturesHandled(bool handled);
    //! Whether the signed-in user has every one of the feature bits (the
    //! sign-in server by default).
    using FeatureCheck = std::function<bool(int features)>;
    static void setFeatureCheck(FeatureCheck check);
    //! The check the browser's menus and panels ask.
    static bool hasFeatures(int features);
    //! Sends a single-asset scan with the signed-in user's credentials (the scan
    //! service's client by default).
    using ScanSender = std::function<void(const AssetScanData &scan, const Util::Credentials &credentials)>;
    static void setScanSender(ScanSender sender);
    //! Where the log entries and markers a metadata import read for an entry go
    //! once the entry is shown (the logging panel by default, both import
    //! options on: an entry at a listed time is updated, times are absolute).
    using LogImport =
        std::function<void(const QList<Kelm::LogEntryData> &logEntries, const QList<Kelm::OldCaptureMarker> &markers)>;
    static void setLogImport(LogImport import);
    //! The automation service as the menu uses it (the process-wide service by default).
    struct Automation
    {
        std::function<bool()> available;
        std::function<QStringList(const QList<AutomationItem> &items)> templates;
        std::function<bool(const QString &name, const QList<AutomationItem> &items)> trigger;
    };
    static void setAutomation(const Automation &automation);
    //! What the automation service reads of an entry.
    static AutomationItem automationItem(const AssetEntry &entry);

    bool increaseFontSize() override;
    bool decreaseFontSize() override;

    // The parts, for the browser's layout and for tests.
    QListView *listView() const;
    QTableView *tableView() const;
    QTreeView *treeView() const;
    QStackedWidget *stack() const;
    QAbstractItemView *currentItemView() const;
    MediaMetaDataModel *model() const;
    MediaMetaDataSortModel *sortModel() const;
    AssetViewItemDelegate *delegate() const;

signals:
    void entryChosen(AssetEntry entry);
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void search(const Search::Description &desc);
    void openEntryInProject(AssetEntry entry);
    void openCaptures(QSet<int> captures);

private:
    class MediaViewPrivate;
    MediaViewPrivate *d;
};
