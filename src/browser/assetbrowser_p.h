/*
 * Holds the internal state of the asset browser as a nested QObject: the panel's widgets, two
 * timers, header bytes waiting to be used, and the slots for search, view, sort, refresh and
 * paging events. Because it has its own Q_OBJECT, signals can be connected straight to it, and the
 * public header needs only a forward declaration and one pointer. Its slots reach the panel
 * through the browser pointer.
 */
#pragma once

#include "browser/assetbrowser.h"
#include "search/searchdescription.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class ImageButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class ThumbnailSlider;

class AssetBrowser::AssetBrowserPrivate : public QObject
{
    Q_OBJECT

public:
    explicit AssetBrowserPrivate(AssetBrowser *browser);
    ~AssetBrowserPrivate() override;

    void saveHeaderState(bool replacePending = false);
    bool isPagingActive() const;

    // Every pointer here starts as null, so nothing may go through ui before the widgets are
    // created and assigned.
    struct Form
    {
        QVBoxLayout *verticalLayout = nullptr;
        QFrame *frame = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        QLabel *thumbnailSmaller = nullptr;
        ThumbnailSlider *thumbnailSlider = nullptr;
        QLabel *thumbnailLarger = nullptr;
        ImageButton *showDetailsButton = nullptr;
        ImageButton *showFoldersButton = nullptr;
        ImageButton *showIconsButton = nullptr;
        ImageButton *showListButton = nullptr;
        ImageButton *showCapturesButton = nullptr;
        QFrame *search_frame = nullptr;
        QHBoxLayout *horizontalLayout23 = nullptr;
        QLabel *search_results = nullptr;
        AssetView *mediaView = nullptr;
        QFrame *paged_frame = nullptr;
        QHBoxLayout *horizontalLayout231 = nullptr;
        AssetResults *paged_results_settings = nullptr;
    } ui;
    QButtonGroup *viewButtons = nullptr;
    QByteArray pendingHeaderState;
    QTimer *autoRefreshTimer = nullptr;
    //! A search the service has not answered for a while says so, long before
    //! the request's own time-out.
    QTimer *searchWait = nullptr;
    // Has no default value, unlike the other pointers in this class, so the constructor must set
    // it.
    AssetBrowser *browser;

private slots:
    void onSearchStarted(const Search::Description &id);
    void onSearchCompleted(const Search::Description &id, int results);
    void onSearchMessage(const QString &msg, const QString &detail);
    void onSearchUnanswered();
    // The default argument lets this slot be connected by name to signals carrying one string as
    // well as to those carrying two.
    void showStatus(const QString &text, const QString &detail = QString());

public slots:
    void setViewMode(int m);
    int validateThumbnailSize(int size);
    void thumbnailSizeChanged(int size);
    void onAspectRatioChanged();
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    void onAutoRefreshChanged();
    void onAutoRefreshTimeout();
    void onSearchPagedResultsSettingsChanged();
    void onSearchSortingChanged();
    void onSearchPageShown(int i);
    void onRequestdPageChanged(int i);
};
