#pragma once

#include "browser/abstractrefreshinterface.h"
#include "browser/assetentry.h"

#include <QDir>
#include <QFrame>
#include <QSet>

#include <functional>

class AssetDataStore;
class AssetView;
class AssetResults;

namespace Kelm {
class MediaSpaceData;
}
namespace Search {
class Description;
}

//! The media browser's panel for the assets of one source (a search, a media
//! space, a tape, camera cards or a folder), shown by an asset view in one of
//! its view modes, with a status line, a page bar for paged results and an
//! optional refresh on a timer. Text dropped from another program searches
//! for clips of those names.
class AssetBrowser : public QFrame, public AbstractRefreshInterface
{
    Q_OBJECT

public:
    explicit AssetBrowser(QWidget *parent = nullptr);
    ~AssetBrowser() override;

    bool refresh() override;
    //! Installs a store (or none); the view takes it over and deletes the one before.
    void setStore(AssetDataStore *store);

    //! Makes the stores of local folders and camera cards, which live with the
    //! device code; without one, setDirectory and setDevice(s) do nothing.
    using LocalStoreFactory = std::function<AssetDataStore *(const QList<QDir> &roots, bool devices, QObject *parent)>;
    static void setLocalStoreFactory(LocalStoreFactory factory);

    AssetView *view() const;
    //! Puts the asset table's columns back to their default widths and keeps
    //! that, also for a view that shows no header now.
    void resetHeaderState();
    AssetResults *pageBar() const;
    QWidget *pagedFrame() const;
    QString statusText() const;
    //! How long a search waits before its status says the service has not answered.
    static void setSearchUnansweredDelay(int milliseconds);

signals:
    void entryChosen(AssetEntry entry);
    void openEntryInProject(AssetEntry entry);
    void openCaptures(QSet<int> captures);

public slots:
    void setSearch(const Search::Description &description);
    void setMediaSpace(const Kelm::MediaSpaceData &mediaSpace);
    void setDirectory(const QDir &dir);
    void setDevice(const QDir &dir);
    void setDevices(const QList<QDir> &dirs);
    void setTape(const QString &tape);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class AssetBrowserPrivate;
    AssetBrowserPrivate *d;
};
