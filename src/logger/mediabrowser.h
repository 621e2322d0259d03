#pragma once

#include "browser/assetentry.h"

#include <QWidget>

#include <functional>

class AssetBrowser;
class MediaSpaceBrowser;
class QTabWidget;

namespace Kelm {
class MediaSpaceData;
}

namespace Logging {

//! The main window's "Media Browser" dock: media spaces, searches, cards and
//! folders on four tabs above one asset browser, which shows what the active tab
//! chose. The entry the user picks goes on to the main window; the last media
//! space is shown again at the next start, on the tab the settings name.
class MediaBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit MediaBrowser(QWidget *parent = nullptr);
    ~MediaBrowser() override;

    //! Puts the search page on the "Search" tab. The page announces searches
    //! with search(Search::Description) and restores itself with load().
    void setSearchPage(QWidget *page);
    //! Looks a media space up by name (the database by default).
    using MediaSpaceLookup = std::function<Kelm::MediaSpaceData(const QString &name)>;
    static void setMediaSpaceLookup(MediaSpaceLookup lookup);
    //! The tabs in their order: the value "mediabrowser/tab" stores for each and
    //! its title.
    static QList<QPair<QString, QString>> tabChoices();
    //! The stored value of the tab the browser opens on. A tab of an older
    //! version maps to the one that took its place; a value naming no tab gives
    //! the first.
    static QString startTab();

    AssetBrowser *assetBrowser() const;
    MediaSpaceBrowser *mediaSpaceBrowser() const;
    //! The width at which the panel reads whole: its tabs without scroll
    //! arrows, the media spaces' filter bar and the asset view's first columns
    //! (name, size, resolution, capture time).
    int readableWidth() const;
    QWidget *searchPage() const;
    QTabWidget *tabs() const;

signals:
    void entryChosen(AssetEntry entry);

private:
    class MediaBrowserPrivate;
    MediaBrowserPrivate *d;
};

} // namespace Logging
