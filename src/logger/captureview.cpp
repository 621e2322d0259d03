/*
 * Keeps the capture tiles in step with the ingest servers through two separate round trips. A
 * refresh asks the hosts on worker threads, and each answer, back on the GUI thread, merges the
 * lists of all hosts, sorts them and rebuilds the model. Thumbnail requests go through a queue
 * instead and leave their pictures in a shared store, which the GUI thread empties. Row n of the
 * model stands for entry n of the captures list, so both must change together. Where the code
 * rewrites tiles itself, it disconnects the model's signals first, and after a rebuild it reports
 * only the net difference.
 */
#include "logger/captureview.h"
#include "logger/captureview_p.h"

#include "clients/json/ingestjsonclient.h"
#include "ingest/servers.h"
#include "logger/capturestore.h"
#include "logger/captureviewitemdelegate.h"
#include "logger/getcapturethumbnailop.h"
#include "session/adminserver.h"
#include "util/asyncqueue.h"
#include "util/settings.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHash>
#include <QStandardItemModel>
#include <QtConcurrent>

#include <algorithm>

namespace {

const Settings::Key thumbnailIntervalKey("refresh-thumbnail-interval");

//! How many ticks a thumbnail request may stay unanswered before it is sent again.
const int kPendingLimit = 20;
//! How long the view's end waits for a thumbnail request under way; one that
//! hangs longer finishes on its own into the closed store.
const int kQueueShutdownWaitMs = 3000;

// The comma expression registers both types during static initialisation and yields 0 just to have
// something to store; Qt needs registered types to carry them through queued connections.
const int metaTypes = (qRegisterMetaType<CaptureDescription>(), qRegisterMetaType<CaptureDescriptionList>(), 0);

//! Channel first, then the first source name, then the clip name. Not a strict
//! weak order when channels of -1 mix with others, hence the stable sort, which
//! stays within the list whatever the comparison says.
bool captureBefore(const CaptureDescription &a, const CaptureDescription &b)
{
    // A channel of -1 counts as unknown and leaves the decision to the names. That can form a
    // circle: channel 1 with source C precedes channel 2 with source A, which precedes channel -1
    // with source B, which precedes the first again.
    if (a.channel != -1 && b.channel != -1 && a.channel != b.channel)
        return a.channel < b.channel;
    if (!a.sourceNames.isEmpty() && !b.sourceNames.isEmpty() && a.sourceNames.first() != b.sourceNames.first())
        return QString::localeAwareCompare(a.sourceNames.first(), b.sourceNames.first()) < 0;
    return QString::localeAwareCompare(a.clipName, b.clipName) < 0;
}

QString hostKey(const Ingest::JSONClient &client)
{
    // The four parts together recognise a host from one refresh to the next, so its state survives
    // even when the server list hands out a new client object for it.
    return QStringLiteral("%1:%2/%3/%4")
        .arg(client.address().toString())
        .arg(client.port())
        .arg(client.variant())
        .arg(client.hostId().toString());
}

//! Source names are the servers' own text: a tooltip must never render them as markup.
QString plainToolTip(const QStringList &names)
{
    const QString joined = names.join(QStringLiteral(", "));
    if (joined.isEmpty())
        return joined;
    // The qt tag makes the tooltip count as rich text, which turns the escaped characters back
    // into readable ones. An empty list returned earlier, because the bare wrapper would no longer
    // be an empty tip.
    return QStringLiteral("<qt>") + joined.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace

CaptureView::CaptureViewPrivate::CaptureViewPrivate(CaptureView *view, const Sources &givenSources)
    : QObject(view), store(QSharedPointer<CaptureStore>::create()), q(view), sources(givenSources)
{
    Q_UNUSED(metaTypes)
    model = new QStandardItemModel(this);
    delegate = new CaptureViewItemDelegate(this);
    delegate->setSingleSelection(singleSelection);
    q->setItemDelegate(delegate);
    q->setViewMode(QListView::IconMode);
    q->setWrapping(true);
    q->setTextElideMode(Qt::ElideMiddle);
    q->setResizeMode(QListView::Adjust);
    q->setEditTriggers(QAbstractItemView::NoEditTriggers);
    q->setSelectionMode(QAbstractItemView::SingleSelection);
    // The default item size of 100 by 70 gives an icon of 100 by 50; apply() sets the same value
    // again.
    q->setIconSize(QSize(itemSize.width(), itemSize.height() - 20));
    q->setSpacing(4);

    Ingest::Servers *servers = sources.servers ? sources.servers : Ingest::Servers::instance();
    connect(servers, &Ingest::Servers::serversChanged, this, &CaptureViewPrivate::onServersChanged);
    connect(Admin::Server::instance(), &Admin::Server::loggedInChanged, this, &CaptureViewPrivate::onLoggedInChanged);
    connect(servers, &Ingest::Servers::recordingJobsChanged, this, &CaptureViewPrivate::onJobChanged);

    // Has no parent: the destructor deletes it, once the store is closed.
    thumbnailQueue = new Async::Queue;
    thumbnailQueue->setShutdownWait(kQueueShutdownWaitMs);
    const int interval = Settings::instance()->value(thumbnailIntervalKey, 1000).toInt();
    // An interval below 1, or a setting that is no number and so reads as 0, leaves the timer off.
    // Thumbnails are then asked for only by apply() and refreshThumbnails().
    if (interval >= 1) {
        refreshTimer.setInterval(interval);
        connect(&refreshTimer, &QTimer::timeout, this, &CaptureViewPrivate::onRefreshThumbnails);
        refreshTimer.start();
    }
}

CaptureView::CaptureViewPrivate::~CaptureViewPrivate()
{
    refreshTimer.stop();
    // Requests still queued or running must not write into what goes next: the
    // store takes nothing more, the queue drops what waits and ends its thread.
    store->close();
    delete thumbnailQueue;
    thumbnailQueue = nullptr;
}

QList<QSharedPointer<Ingest::JSONClient>> CaptureView::CaptureViewPrivate::clients() const
{
    // A client function given by the caller wins over the server list, even when it returns no
    // clients.
    if (sources.clients)
        return sources.clients();
    return (sources.servers ? sources.servers : Ingest::Servers::instance())->jsonClients();
}

void CaptureView::CaptureViewPrivate::refresh()
{
    // A call while the view is hidden is dropped, not kept for later.
    if (!q->isVisible())
        return;
    qDebug() << "CaptureView: refreshJobs";
    const QList<QSharedPointer<Ingest::JSONClient>> list = clients();
    QList<Host> next;
    for (const QSharedPointer<Ingest::JSONClient> &client : list) {
        const QString key = hostKey(*client);
        Host host;
        // Takes over the last answer and the request flags of a host already known. Without this
        // its tiles would vanish until it answered, and a second request could start beside the
        // first.
        for (const Host &known : qAsConst(hosts)) {
            if (known.key == key)
                host = known;
        }
        host.key = key;
        host.client = client;
        next.append(host);
    }
    // The size test alone would miss an exchange: when hosts A and B become A and C, the count
    // stays 2, but B's key is found no more. A mere addition also sets the flag, through the size.
    const bool dropped = next.size() != hosts.size()
                         || std::any_of(hosts.cbegin(), hosts.cend(), [&next](const Host &old) {
                                return std::none_of(next.cbegin(), next.cend(),
                                                    [&old](const Host &h) { return h.key == old.key; });
                            });
    hosts = next;
    // request() changes the entry it is given, so the new list must be in place before this loop.
    for (Host &host : hosts) {
        // One request per host at a time: a host that hangs is not asked again
        // until it answers, and then once for all the refreshes meanwhile.
        if (host.inFlight)
            host.again = true;
        else
            request(host);
    }
    // Tiles of a host that left must go now, since no answer will come to remove them. With an
    // unchanged set of hosts the old tiles stay until the answers arrive.
    if (dropped)
        apply();
}

void CaptureView::CaptureViewPrivate::request(Host &host)
{
    host.inFlight = true;
    host.again = false;
    // The handler gets the key and not the entry, because a refresh may replace the whole list
    // before the answer comes.
    const QString key = host.key;
    // As a child of this object the watcher goes with it, so no answer is handled after the view's
    // end, though the call itself may still be running.
    auto *watcher = new QFutureWatcher<CaptureDescriptionList>(this);
    connect(watcher, &QFutureWatcher<CaptureDescriptionList>::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        onHostAnswered(key, watcher->result());
    });
    // Set only after the connection is made, so that even an immediate finish is reported. The
    // lambda holds its own shared pointer, which keeps the client alive until the call returns.
    watcher->setFuture(QtConcurrent::run(
        [client = host.client] { return CaptureDescriptionList(client->getCaptureDescriptions()); }));
}

void CaptureView::CaptureViewPrivate::onHostAnswered(const QString &key, const CaptureDescriptionList &answer)
{
    for (Host &host : hosts) {
        if (host.key != key)
            continue;
        // The flag must be down before request() raises it again for a refresh that came
        // meanwhile. The answer in hand is shown all the same, without waiting for the next one.
        host.inFlight = false;
        host.captures = answer;
        if (host.again)
            request(host);
        // Nothing may use the host reference after this call: apply() emits signals, and a slot
        // that calls refresh() replaces the list the reference points into.
        apply();
        return;
    }
    // The host left the list while it was asked: its answer is not shown.
}

CaptureDescription CaptureView::CaptureViewPrivate::captureAt(int row) const
{
    // A row outside the list gives a default-constructed description, which callers treat as no
    // capture.
    return row >= 0 && row < captures.size() ? captures.at(row) : CaptureDescription();
}

CaptureDescriptionList CaptureView::CaptureViewPrivate::currentSelection() const
{
    // In single selection the current tile counts and ticks are ignored; in ganged mode it is the
    // reverse.
    return singleSelection ? q->selectedCaptures() : q->checkedCaptures();
}

void CaptureView::CaptureViewPrivate::connectModel()
{
    // Both connections are kept as handles, so that disconnectModel() cuts exactly these two and
    // leaves the view's own connections to the model working.
    dataConnection = connect(model, &QAbstractItemModel::dataChanged, this, &CaptureViewPrivate::onDataChanged);
    // The selection model comes into being with the view's first setModel(), so before the first
    // rebuild there is none to connect.
    if (q->selectionModel())
        selectionConnection = connect(q->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                      &CaptureViewPrivate::onSelectionChanged);
}

void CaptureView::CaptureViewPrivate::disconnectModel()
{
    disconnect(dataConnection);
    disconnect(selectionConnection);
}

void CaptureView::CaptureViewPrivate::emitChanges(const CaptureDescriptionList &selection,
                                                  const CaptureDescription &preview)
{
    // The arguments are the state from before a change. Comparing them with the state now means
    // that a refresh which brings the same captures emits nothing, and several changes at once
    // emit each signal at most once.
    const CaptureDescriptionList nowSelected = currentSelection();
    if (nowSelected != selection) {
        qDebug() << "CaptureView: selected captures changed after refresh";
        emit q->selectedCapturesChanged(nowSelected);
    }
    const CaptureDescription nowPreview = q->currentCapture();
    if (nowPreview != preview) {
        qDebug() << "CaptureView: preview capture changed after refresh";
        emit q->previewCaptureChanged(nowPreview);
    }
}

void CaptureView::CaptureViewPrivate::apply()
{
    // Both snapshots read the captures through the current row and the ticks, so they must be
    // taken before the list or the model changes. From here to connectModel() the tiles pass
    // through states that listeners must not see, such as no selection at all.
    const CaptureDescriptionList previousSelection = currentSelection();
    const CaptureDescription previousPreview = q->currentCapture();
    disconnectModel();

    captures.clear();
    for (const Host &host : qAsConst(hosts))
        captures += host.captures;
    qDebug() << "CaptureView: there are" << captures.size() << "jobs";
    std::stable_sort(captures.begin(), captures.end(), captureBefore);
    rebuildModel();
    // Asks at once, so that new tiles need not wait for the next tick. It also counts as a tick
    // for requests still unanswered.
    onRefreshThumbnails();
    q->setIconSize(QSize(itemSize.width(), itemSize.height() - 20));

    for (int row = 0; row < model->rowCount(); ++row) {
        // Tiles are matched by job id, because the row of a capture may differ after sorting.
        const QUuid jobId(model->item(row)->data(Qt::UserRole).toString());
        const bool wasSelected = std::any_of(previousSelection.cbegin(), previousSelection.cend(),
                                             [&jobId](const CaptureDescription &c) { return c.jobId == jobId; });
        // The current tile and the ticks are restored separately: in ganged mode the preview may
        // well be a capture that is not ticked.
        if (jobId == previousPreview.jobId || (singleSelection && wasSelected))
            q->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!singleSelection && wasSelected)
            model->item(row)->setCheckState(Qt::Checked);
    }
    connectModel();
    emitChanges(previousSelection, previousPreview);
}

QString CaptureView::CaptureViewPrivate::label(const CaptureDescription &capture) const
{
    QString text;
    // A missing source name and an unknown channel both give an empty text here, which the last
    // line replaces with the clip name. Channels are shown from one, so channel 0 reads "Channel
    // 1"; the widening to 64 bits keeps the addition from overflowing at the largest int.
    if (displayPreference == 1)
        text = capture.sourceNames.value(0);
    else if (displayPreference == 2)
        text = capture.channel == -1 ? QString() : QStringLiteral("Channel %1").arg(qint64(capture.channel) + 1);
    else
        text = capture.clipName;
    return text.isEmpty() ? capture.clipName : text;
}

void CaptureView::CaptureViewPrivate::rebuildModel()
{
    // The pictures live only in the items, and clear() deletes those. They are saved by job id
    // first, so that a known capture does not turn blank until its next thumbnail arrives.
    QHash<QUuid, QPixmap> thumbnails;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem *item = model->item(row);
        const QUuid jobId(item->data(Qt::UserRole).toString());
        const QPixmap picture = qvariant_cast<QPixmap>(item->data(Qt::DecorationRole));
        if (!jobId.isNull() && !picture.isNull())
            thumbnails.insert(jobId, picture);
    }
    model->clear();
    for (const CaptureDescription &capture : qAsConst(captures)) {
        auto *item = new QStandardItem(label(capture));
        const QPixmap picture = thumbnails.value(capture.jobId);
        if (!picture.isNull())
            item->setData(picture, Qt::DecorationRole);
        item->setData(capture.jobId.toString(), Qt::UserRole);
        item->setData(plainToolTip(capture.sourceNames), Qt::ToolTipRole);
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        // Leaves out the editable flag, so a label cannot be changed in place, while the tick can.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        model->appendRow(item);
    }
    // Done once only: setting a model gives the view a new selection model, and later rebuilds
    // should keep the one they have.
    if (q->model() != model)
        q->setModel(model);
    q->setEditTriggers(QAbstractItemView::NoEditTriggers);
    q->setSelectionMode(QAbstractItemView::SingleSelection);
}

void CaptureView::CaptureViewPrivate::onLoggedInChanged()
{
    refresh();
}

void CaptureView::CaptureViewPrivate::onServersChanged()
{
    refresh();
}

void CaptureView::CaptureViewPrivate::onJobChanged()
{
    refresh();
}

void CaptureView::CaptureViewPrivate::onDataChanged(const QModelIndex &index, const QModelIndex &)
{
    // Ticks mean nothing in single selection, so their changes are not reported.
    if (singleSelection)
        return;
    qDebug() << "CaptureView: data changed";
    emit q->selectedCapturesChanged(q->checkedCaptures());
    // The first tick with no current tile also makes that tile the preview; this arrives in
    // onSelectionChanged(), which emits the preview signal.
    if (q->selectionModel() && !q->selectionModel()->currentIndex().isValid())
        q->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CaptureView::CaptureViewPrivate::onSelectionChanged(const QModelIndex &current, const QModelIndex &)
{
    qDebug() << "CaptureView: selection changed:" << current;
    // One click in single selection thus emits two signals, selection first and preview second. In
    // ganged mode moving the current tile changes only the preview.
    if (singleSelection)
        emit q->selectedCapturesChanged(q->selectedCaptures());
    emit q->previewCaptureChanged(q->currentCapture());
}

void CaptureView::CaptureViewPrivate::onRefreshThumbnails()
{
    if (!q->isVisible())
        return;
    const QList<QSharedPointer<Ingest::JSONClient>> list = clients();
    for (int row = 0; row < model->rowCount() && row < captures.size(); ++row) {
        const CaptureDescription &capture = captures.at(row);
        // Without both ids no thumbnail is asked for; onGetCapturesOpFinished() skips the same
        // captures.
        if (capture.serverId.isNull() || capture.jobId.isNull())
            continue;
        // The count starts at 1 when a request is sent and grows by one on each later pass. The
        // 19th pass brings it to 20, and the 20th sends a new request and starts again at 1; with
        // the default interval of 1000 ms and no passes besides the timer's, that is after about
        // 20 seconds.
        const auto waiting = pending.constFind(capture.captureId);
        if (waiting != pending.cend()) {
            if (*waiting < kPendingLimit) {
                qDebug() << "CaptureView: request thumbnail: clip:" << capture.clipName << "already in progress ("
                         << *waiting << "retries )";
                pending[capture.captureId] += 1;
                continue;
            }
            qDebug() << "CaptureView: request thumbnail: clip:" << capture.clipName
                     << "already in progress for too long; will be discarded";
        }
        auto *op = new GetCaptureThumbnailOp(capture, store, list);
        // Connected before the op is queued, so its end cannot be missed. The queued connection
        // runs the slot from the GUI thread's event loop, where model and pending may be touched
        // without a lock.
        connect(op, &Async::Op::opFinished, this, &CaptureViewPrivate::onGetCapturesOpFinished,
                Qt::QueuedConnection);
        pending.insert(capture.captureId, 1);
        thumbnailQueue->add(op);
    }
}

void CaptureView::CaptureViewPrivate::onGetCapturesOpFinished(Async::Op *)
{
    int count = 0;
    CaptureDescription capture;
    QPixmap picture;
    // Empties the store whichever op has ended, so one call may take the pictures of several
    // requests and the next find none. A request that stored no picture leaves its pending count
    // in place, and its capture is asked for again only when the limit is reached.
    while (store->takeFirst(&capture, &picture)) {
        pending.remove(capture.captureId);
        if (picture.isNull())
            continue;
        // A new picture is no change of ticks.
        disconnect(dataConnection);
        for (int row = 0; row < model->rowCount() && row < captures.size(); ++row) {
            const CaptureDescription &c = captures.at(row);
            // The list may have been rebuilt since the request was sent, so the row is looked up
            // anew by capture id. If the capture is gone, the picture is dropped.
            if (!c.serverId.isNull() && !c.jobId.isNull() && c.captureId == capture.captureId) {
                model->item(row)->setData(picture, Qt::DecorationRole);
                break;
            }
        }
        dataConnection = connect(model, &QAbstractItemModel::dataChanged, this, &CaptureViewPrivate::onDataChanged);
        ++count;
        if (count >= 2)
            qDebug() << "thumbnails updated:" << count << "pending:" << pending;
    }
}

CaptureView::CaptureView(QWidget *parent) : CaptureView(Sources(), parent) {}

CaptureView::CaptureView(const Sources &sources, QWidget *parent)
    : QListView(parent), d(new CaptureViewPrivate(this, sources))
{
}

CaptureView::~CaptureView()
{
    // Deleted here and not left to the child clean-up of QObject, so that the timer, the watchers
    // and the queue end while the view is still a whole QListView.
    delete d;
    d = nullptr;
}

void CaptureView::focusInEvent(QFocusEvent *event)
{
    // Focus alone chooses no capture. The item view makes its first tile
    // current when it gains focus with none current, and the current tile is
    // the preview (and, one capture at a time, the selected capture): the
    // capture a logger got then depended on whether the list had come in
    // before the window was activated. A click or a key still chooses.
    const bool chosen = currentIndex().isValid();
    // The base class may make the first tile current for a moment. With the connections cut,
    // neither that nor its undoing reaches the listeners.
    d->disconnectModel();
    QListView::focusInEvent(event);
    if (!chosen && currentIndex().isValid() && selectionModel())
        selectionModel()->clearCurrentIndex();
    d->connectModel();
}

QSize CaptureView::minimumSizeHint() const
{
    QStyleOptionViewItem option = viewOptions();
    option.decorationPosition = QStyleOptionViewItem::Top;
    // Spacing counts above and below the row. An icon 50 high with the smallest label line of 30
    // and a spacing of 4 gives 50 + 30 + 8 = 88 pixels, to which the frame is added twice.
    const int row = CaptureViewItemDelegate::tileHeight(option) + 2 * spacing();
    QSize least = QListView::minimumSizeHint();
    least.setHeight(qMax(least.height(), row + 2 * frameWidth()));
    return least;
}

void CaptureView::refresh()
{
    d->refresh();
}

void CaptureView::refreshThumbnails()
{
    d->onRefreshThumbnails();
}

void CaptureView::setSingleSelection(bool single)
{
    // The view's flag decides which captures count as selected, the delegate's how tiles are
    // marked and clicked; they must change together.
    d->singleSelection = single;
    d->delegate->setSingleSelection(single);
}

bool CaptureView::singleSelection() const
{
    return d->singleSelection;
}

void CaptureView::setDisplayPreference(int preference)
{
    if (preference == d->displayPreference)
        return;
    d->displayPreference = preference;
    // The labels change; the selection and ticks are carried over as after a refresh.
    d->apply();
}

int CaptureView::displayPreference() const
{
    return d->displayPreference;
}

void CaptureView::selectCapture(int row)
{
    if (row < 0 || row >= d->captures.size() || row >= d->model->rowCount())
        return;
    qDebug() << "current:" << currentIndex();
    // Choosing the tile that is already current does nothing, and in ganged mode the call has no
    // effect at all.
    if ((currentIndex().isValid() && currentIndex().row() == row) || !d->singleSelection)
        return;
    const CaptureDescriptionList previousSelection = d->currentSelection();
    const CaptureDescription previousPreview = currentCapture();
    d->disconnectModel();
    selectionModel()->clearSelection();
    for (int r = 0; r < d->model->rowCount(); ++r) {
        if (r == row)
            selectionModel()->setCurrentIndex(d->model->index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The tick follows the chosen tile, so checkedCaptures() agrees with selectedCaptures()
        // until a rebuild resets the ticks.
        d->model->item(r)->setCheckState(r == row ? Qt::Checked : Qt::Unchecked);
    }
    d->connectModel();
    d->emitChanges(previousSelection, previousPreview);
}

void CaptureView::clearCaptureSelection()
{
    if (!selectionModel())
        return;
    // The connections stay on here, so losing the current tile is reported: an empty preview and,
    // in single selection, an empty list. Ticks are not touched.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    selectionModel()->clearSelection();
}

CaptureDescriptionList CaptureView::captures() const
{
    return d->captures;
}

CaptureDescription CaptureView::currentCapture() const
{
    qDebug() << "CaptureView: current:" << currentIndex();
    if (!selectionModel() || !currentIndex().isValid())
        return CaptureDescription();
    return d->captureAt(currentIndex().row());
}

CaptureDescriptionList CaptureView::selectedCaptures() const
{
    // Goes by the current tile, not by the rows marked as selected, so the list holds one capture
    // at most.
    if (!selectionModel() || !currentIndex().isValid() || currentIndex().row() >= d->captures.size())
        return {};
    return { d->captures.at(currentIndex().row()) };
}

CaptureDescriptionList CaptureView::checkedCaptures() const
{
    CaptureDescriptionList list;
    for (int row = 0; row < d->model->rowCount() && row < d->captures.size(); ++row) {
        if (d->model->item(row)->checkState() == Qt::Checked)
            list.append(d->captures.at(row));
    }
    return list;
}

int CaptureView::requestsInFlight() const
{
    // Counts only hosts still in the list; a request to one that has left may be running
    // uncounted.
    return int(std::count_if(d->hosts.cbegin(), d->hosts.cend(), [](const CaptureViewPrivate::Host &h) { return h.inFlight; }));
}
