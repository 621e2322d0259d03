#pragma once

#include "logger/captureview.h"

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

class CaptureStore;
class CaptureViewItemDelegate;
class QStandardItemModel;

namespace Async {
class Op;
class Queue;
} // namespace Async

class CaptureView::CaptureViewPrivate : public QObject
{
    Q_OBJECT

public:
    //! What one host last answered, and whether a request to it is on its way.
    struct Host
    {
        QString key;
        QSharedPointer<Ingest::JSONClient> client;
        CaptureDescriptionList captures;
        bool inFlight = false;
        //! A refresh came while the request was on its way: ask again when it ends.
        bool again = false;
    };

    CaptureViewPrivate(CaptureView *view, const Sources &sources);
    ~CaptureViewPrivate() override;

    QList<QSharedPointer<Ingest::JSONClient>> clients() const;
    void refresh();
    void request(Host &host);
    void onHostAnswered(const QString &key, const CaptureDescriptionList &captures);
    //! Rebuilds the tiles from the hosts' lists, keeping the selection, ticks and
    //! thumbnails of captures that are still there.
    void apply();
    void rebuildModel();
    QString label(const CaptureDescription &capture) const;
    CaptureDescriptionList currentSelection() const;
    void connectModel();
    void disconnectModel();
    void emitChanges(const CaptureDescriptionList &selection, const CaptureDescription &preview);
    CaptureDescription captureAt(int row) const;

    QSharedPointer<CaptureStore> store;
    CaptureView *q;
    Sources sources;
    QStandardItemModel *model = nullptr;
    CaptureDescriptionList captures;
    CaptureViewItemDelegate *delegate = nullptr;
    QSize itemSize{ 100, 70 };
    QTimer refreshTimer;
    bool singleSelection = true;
    int displayPreference = 0;
    Async::Queue *thumbnailQueue = nullptr;
    QMap<int, int> pending;
    QList<Host> hosts;
    QMetaObject::Connection dataConnection;
    QMetaObject::Connection selectionConnection;

public slots:
    void onLoggedInChanged();
    void onServersChanged();
    void onJobChanged();
    void onDataChanged(const QModelIndex &index, const QModelIndex &);
    void onSelectionChanged(const QModelIndex &current, const QModelIndex &);
    void onRefreshThumbnails();
    void onGetCapturesOpFinished(Async::Op *);
};
