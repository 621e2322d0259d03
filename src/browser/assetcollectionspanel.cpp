/*
 * Shows the collections that contain the current asset, one block for each, and lets a user take a
 * member out. Setting an asset or refreshing starts a database read on a worker thread, and its
 * answer is turned into widgets back on the panel's own thread. A removal also runs on a worker,
 * announces a successful change as a system message and then refreshes. The member lists on
 * display are kept, because a removal is refused when the stored collection no longer matches
 * them. A running number on each read makes sure that only the latest answer is displayed.
 */
#include "browser/assetcollectionspanel.h"

#include "browser/assetcollectionspanel_p.h"
#include "browser/assetview.h"
#include "browser/browserresources.h"
#include "data/userdata.h"
#include "database/sqlassetcollection.h"
#include "database/sqlclip.h"
#include "database/sqlessence.h"
#include "database/sqlfile.h"
#include "database/transaction.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "widgets/windowutils.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace AssetCollections {

namespace {

// Maps a member's asset ID to the ID of its file (type 1), image (type 2) or clip (type 3). Any
// other type gives 0, which loadMember treats as nothing to load.
int objectIdForMember(const Kelm::AssetCollectionMember &member)
{
    switch (member.assetType) {
    case 1:
        return SQL::File::fileIdForAsset(member.assetID);
    case 2:
        return SQL::Image::imageIdForAsset(member.assetID);
    case 3:
        return SQL::Clip::clipIdForAsset(member.assetID);
    default:
        return 0;
    }
}

// The comparison depends on order: the lists 5, 7 and 7, 5 count as different, and so does a
// member whose name alone has changed.
bool sameMembers(const QList<Kelm::AssetCollectionMember> &a, const QList<Kelm::AssetCollectionMember> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).assetID != b.at(i).assetID || a.at(i).assetType != b.at(i).assetType
            || a.at(i).name != b.at(i).name)
            return false;
    }
    return true;
}

// Gives -1 when there is no asset or it has no data yet, so callers need no null check of their
// own.
int currentAssetId(const Kelm::AssetPtr &asset)
{
    return asset && asset->assetData() ? asset->assetData()->assetID() : -1;
}

} // namespace

ClickableLabel::ClickableLabel(const AssetEntry &entry, int assetId, QWidget *parent)
    : QLabel(parent), m_entry(entry), m_assetId(assetId)
{
}

// Only the left button counts as a click; other buttons get the normal QLabel handling. The signal
// comes last, so no member is used after the receivers have run.
void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    qDebug() << "clicked" << m_assetId;
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked(m_assetId);
        return;
    }
    QLabel::mousePressEvent(event);
}

AssetRemoveButton::AssetRemoveButton(int collectionId, int assetId, QWidget *parent)
    : ImageButton(parent), m_collectionId(collectionId), m_assetId(assetId)
{
    setCheckable(false);
    setChecked(false);
    setAutoExclusive(true);
    // The pixmaps below are read from resource paths as soon as they are constructed, so this call
    // has to come first.
    BrowserResources::initBrowserResources();
    setProperty("hoverImage", QPixmap(QStringLiteral(":/buttons/remove_hover")));
    setProperty("pressedImage", QPixmap(QStringLiteral(":/buttons/remove_on")));
    setProperty("image", QPixmap(QStringLiteral(":/buttons/remove")));
    setToolTip(tr("Remove from the collection"));
}

// The layout is built on frame, so frame must be declared before it in the class: members are
// initialised in declaration order. The frame stays hidden until a read has something to show.
Panel::PanelPrivate::PanelPrivate(Panel *q, bool readOnly)
    : QObject(q), q(q), readOnly(readOnly), frame(new QWidget(q)), layout(new QVBoxLayout(frame))
{
    auto *outer = new QVBoxLayout(q);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    outer->addStretch(1);
    frame->hide();
}

// Builds one block as a grid with thumbnail, name, remove button and a stretching filler in
// columns 0 to 3. Each widget is a child of frame and is also recorded in labels or removeButtons,
// which is how clear() finds it again.
void Panel::PanelPrivate::addCollection(const Kelm::AssetCollectionData &collection,
                                        const QHash<int, Member> &members)
{
    qDebug() << "addAssetCollection";
    qDebug() << "members:" << collection.members().size();
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, column == 3 ? 1 : 0);
    // Members start at row 0 for an unnamed collection, and at row 1 when a header takes row 0.
    int row = 0;
    if (!collection.name().isEmpty()) {
        auto *header = new QLabel(collection.name(), frame);
        header->setObjectName(QStringLiteral("group_header"));
        header->setTextFormat(Qt::PlainText);
        grid->addWidget(header, 0, 0, 1, 2);
        labels << header;
        row = 1;
    }
    // The panel's own asset is a member of its collections too, and is left out of the blocks.
    const int own = currentAssetId(asset);
    for (const Kelm::AssetCollectionMember &member : collection.members()) {
        if (member.assetID == own)
            continue;
        // value() gives an empty Member for an unknown ID, and its entry is invalid, so a member
        // that could not be loaded gets no row.
        const AssetEntry memberEntry = members.value(member.assetID).entry();
        if (!memberEntry.isValid())
            continue;
        auto *thumbnail = new ClickableLabel(memberEntry, member.assetID, frame);
        thumbnail->setPixmap(memberEntry.thumbnailWithStatus());
        auto *name = new ClickableLabel(memberEntry, member.assetID, frame);
        name->setTextFormat(Qt::PlainText);
        name->setText(memberEntry.name());
        for (ClickableLabel *label : {thumbnail, name}) {
            connect(label, &ClickableLabel::clicked, this, &PanelPrivate::onMemberClicked);
            labels << label;
        }
        grid->addWidget(thumbnail, row, 0);
        grid->addWidget(name, row, 1);
        // A remove button needs a panel that is not read-only, a valid asset and the metadata
        // write feature. onRemoveClicked tests the mode and the feature again, since the button
        // may outlive a change of features.
        if (!readOnly && asset && asset->isValid() && AssetView::hasFeatures(Kelm::MetaDataWritesFeature)) {
            auto *remove = new AssetRemoveButton(collection.collectionID(), member.assetID, frame);
            connect(remove, &AssetRemoveButton::clicked, this, &PanelPrivate::onRemoveClicked);
            grid->addWidget(remove, row, 2);
            removeButtons << remove;
        }
        auto *filler = new QLabel(frame);
        grid->addWidget(filler, row, 3);
        labels << filler;
        ++row;
    }
    // The grid was created without a parent; adding it here hands its ownership to the layout.
    layout->addLayout(grid);
}

// Fills at most one of file, image and clip, chosen by the member's type, and returns an empty
// Member when no ID is found.
Panel::PanelPrivate::Member Panel::PanelPrivate::loadMember(const Kelm::AssetCollectionMember &member)
{
    Member loaded;
    const int id = objectIdForMember(member);
    if (id <= 0)
        return loaded;
    // get() loads only what it creates: a file or image that another view made
    // and has not loaded yet, or is loading on another thread right now, comes
    // back unloaded, and the member would be left out. This runs on the reading
    // worker, so it loads such a member here.
    switch (member.assetType) {
    case 1:
        loaded.file = Kelm::File::get(id, Kelm::Clip::Synchronous);
        if (loaded.file && !loaded.file->isValid())
            loaded.file->generate();
        break;
    case 2:
        loaded.image = Kelm::Image::get(id, Kelm::Clip::Synchronous);
        if (loaded.image && !loaded.image->isValid())
            loaded.image->generate();
        break;
    case 3:
        loaded.clip = Kelm::Clip::get(id, Kelm::Clip::Synchronous);
        break;
    default:
        break;
    }
    return loaded;
}

// An empty Member gives a default entry, which addCollection skips.
AssetEntry Panel::PanelPrivate::Member::entry() const
{
    if (file)
        return AssetEntry(file);
    if (image)
        return AssetEntry(image);
    if (clip)
        return AssetEntry(clip);
    return AssetEntry();
}

// Runs on a worker thread, so it works from the asset ID alone and returns everything by value
// instead of touching the panel's widgets or state.
Panel::PanelPrivate::Read Panel::PanelPrivate::read(int assetId)
{
    Read read;
    read.collections = SQL::AssetCollection::collectionsForAsset(assetId, &read.ok);
    for (const Kelm::AssetCollectionData &collection : qAsConst(read.collections)) {
        for (const Kelm::AssetCollectionMember &member : collection.members()) {
            // Each member is loaded once, even when collections share it: for asset 5 with
            // collections 5, 7 and 5, 7, 9, it loads 7 and 9 once each. A failed load is stored as
            // well and is not tried again in this read.
            if (member.assetID != assetId && !read.members.contains(member.assetID))
                read.members.insert(member.assetID, loadMember(member));
        }
    }
    return read;
}

// Deletes the widgets at once and empties the lists with them, so that a later call cannot delete
// the same pointers twice. Clearing shown also drops the member lists that a removal compares
// against.
void Panel::PanelPrivate::clear()
{
    qDeleteAll(labels);
    labels.clear();
    qDeleteAll(removeButtons);
    removeButtons.clear();
    shown.clear();
    WindowUtils::emptyLayout(layout);
}

// Replaces the blocks with the result of one read. A failed read shows an error text, so it can be
// told apart from an asset without collections, for which the frame is hidden.
void Panel::PanelPrivate::show(const Read &read)
{
    clear();
    if (!read.ok) {
        auto *failed = new QLabel(tr("The collections of this asset could not be read from the database."), frame);
        failed->setObjectName(QStringLiteral("collections_error"));
        failed->setWordWrap(true);
        layout->addWidget(failed);
        labels << failed;
        frame->show();
        return;
    }
    for (const Kelm::AssetCollectionData &collection : read.collections) {
        // Keeps the member list exactly as read; onRemoveClicked passes it to removeMember as the
        // state the user saw.
        shown.insert(collection.collectionID(), collection.members());
        addCollection(collection, read.members);
    }
    frame->setVisible(!read.collections.isEmpty());
}

// Runs on a worker thread and takes all it needs as arguments. The caller may use action and
// written only when the result is true, since action can already be set when the commit fails.
bool Panel::PanelPrivate::removeMember(int collectionId, int assetId, const QList<Kelm::AssetCollectionMember> &shown,
                                       QString *action, Kelm::AssetCollectionData *written)
{
    Database::Transaction transaction(QStringLiteral("quillmere"));
    // The lock is taken before the collection is read, so the list that is checked is also the
    // list that gets changed.
    if (!transaction.isValid() || !SQL::AssetCollection::lockCollection(collectionId)) {
        qWarning() << "AssetCollections: the collection" << collectionId << "cannot be changed";
        return false;
    }
    Kelm::AssetCollectionData collection = SQL::AssetCollection::getAssetCollection(collectionId);
    // Another client may have changed the collection since it was shown: taking
    // a member out of that newer list would undo what the other client did.
    if (collection.collectionID() != collectionId || shown.isEmpty() || !sameMembers(collection.members(), shown)) {
        qWarning() << "AssetCollections: the collection" << collectionId << "changed since it was read";
        return false;
    }
    // Stops right after the first match, so the loop does not go on through a list it has just
    // altered.
    for (const Kelm::AssetCollectionMember &member : collection.members()) {
        if (member.assetID == assetId) {
            collection.removeMember(member);
            break;
        }
    }
    // Nothing was removed, because the asset is not among the members.
    if (!collection.isModified())
        return false;
    // A single remaining member is no longer kept as a collection. Taking 7 from 5, 7 leaves only
    // 5, so that goes too and the collection is deleted; taking 7 from 5, 7, 9 updates it to 5, 9.
    if (collection.members().size() == 1) {
        collection.removeMember(collection.members().first());
        if (!SQL::AssetCollection::deleteAssetCollection(collection))
            return false;
        *action = QStringLiteral("deleted");
    } else {
        // The update gets a copy, so whatever it does to its argument leaves collection as it is,
        // still marked as modified. publish() sends nothing for an unmodified collection.
        Kelm::AssetCollectionData copy = collection;
        if (SQL::AssetCollection::updateAssetCollection(copy) != 1)
            return false;
        *action = QStringLiteral("updated");
    }
    if (!transaction.commit())
        return false;
    *written = collection;
    return true;
}

// Sends the change under a topic ending in the action, "deleted" or "updated". The member list is
// the one after the removal, so it is empty for a deleted collection.
void Panel::PanelPrivate::publish(const Kelm::AssetCollectionData &collection, const QString &action)
{
    if (!collection.isModified())
        return;
    QVariantList members;
    for (const Kelm::AssetCollectionMember &member : collection.members())
        members << member.assetID;
    const QVariantMap value{
        {QStringLiteral("asset_collection_id"), collection.collectionID()},
        {QStringLiteral("asset_collection_uuid"), collection.uuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("name"), collection.name()},
        {QStringLiteral("members"), members},
    };
    SystemMessageHandler::systemMessages()->sendMessage(
        SystemMessage(QStringLiteral("asset:collection:") + action, value, QString()));
}

void Panel::PanelPrivate::onExploreToClip()
{
    entry.showInExplorer();
}

void Panel::PanelPrivate::onOpenClip()
{
    entry.openWithDefaultApplication();
}

// The entry comes from the label that sent the signal, not from the ID argument, so this slot
// works only when a ClickableLabel signal calls it.
void Panel::PanelPrivate::onMemberClicked(int)
{
    const auto *label = qobject_cast<ClickableLabel *>(sender());
    if (label && label->entry().isValid())
        emit q->assetActivated(label->entry());
}

// Checks the request, then hands the removal to a worker with copies of the IDs and the displayed
// members.
void Panel::PanelPrivate::onRemoveClicked(bool)
{
    const auto *button = qobject_cast<AssetRemoveButton *>(sender());
    if (!button || button->collectionId() < 1 || button->assetId() < 1)
        return;
    if (readOnly || !AssetView::hasFeatures(Kelm::MetaDataWritesFeature))
        return;
    struct Outcome
    {
        bool removed = false;
        QString action;
        Kelm::AssetCollectionData written;
    };
    const int collectionId = button->collectionId();
    const int assetId = button->assetId();
    // For a collection that is not on display this is an empty list, which removeMember refuses.
    const QList<Kelm::AssetCollectionMember> members = shown.value(collectionId);
    // The transaction waits on the database: on a worker, and the blocks are
    // read again when it is through. The button that was clicked goes with
    // that refresh, never while its own signal runs.
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture so that a quick result is not missed. The watcher belongs to this
    // object, so if the panel goes away first, neither the message nor the refresh follows.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        // Refused: what is shown may be out of date; the refresh shows the collections as they are now.
        if (outcome.removed)
            publish(outcome.written, outcome.action);
        q->refresh();
    });
    // Captures values only: the worker must not read the panel or the button, which may be gone by
    // the time it runs.
    watcher->setFuture(QtConcurrent::run([collectionId, assetId, members] {
        Outcome outcome;
        outcome.removed = removeMember(collectionId, assetId, members, &outcome.action, &outcome.written);
        return outcome;
    }));
}

void Panel::PanelPrivate::onAssetChanged(Kelm::Field)
{
    // An asset announces every edit, thumbnail and status change; the blocks
    // depend only on which asset it is and whether it is valid, so any other
    // change would read the same collections and members again.
    const bool valid = asset && asset->isValid();
    // Does nothing while the asset stays invalid, or stays valid with the same ID. An asset that
    // becomes valid, becomes invalid or gets another ID leads to a new read.
    if (valid == readValid && (!valid || currentAssetId(asset) == readAssetId))
        return;
    q->refresh();
}

Panel::Panel(QWidget *parent, bool readOnly) : QWidget(parent), d(new PanelPrivate(this, readOnly)) {}

Panel::~Panel() = default;

// Only stores the entry used by the explore and open actions; the blocks follow setAsset()
// instead.
void Panel::setEntry(const AssetEntry &entry)
{
    d->entry = entry;
}

QWidget *Panel::frame() const
{
    return d->frame;
}

// Disconnects the old asset before replacing it, or its changes would still reach this panel.
// Setting the same asset again starts a new read, and a null asset empties the panel.
void Panel::setAsset(Kelm::AssetPtr asset)
{
    if (d->asset)
        d->asset->disconnectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    d->asset = asset;
    if (d->asset)
        d->asset->connectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    refresh();
}

bool Panel::isReading() const
{
    return d->reading;
}

void Panel::refresh()
{
    // Raised before the validity check, so that an invalid asset also makes answers still on their
    // way out of date.
    const quint64 serial = ++d->readSerial;
    // Records what this read is for; onAssetChanged compares later changes with these two values.
    d->readValid = d->asset && d->asset->isValid();
    d->readAssetId = currentAssetId(d->asset);
    if (!d->readValid) {
        d->reading = false;
        d->clear();
        d->frame->hide();
        return;
    }
    // The database may be slow or stopped: asked on a worker, and what is
    // shown stays until the answer comes. Only the latest read is shown.
    d->reading = true;
    auto *watcher = new QFutureWatcher<PanelPrivate::Read>(d);
    connect(watcher, &QFutureWatcherBase::finished, d, [this, watcher, serial] {
        watcher->deleteLater();
        // If read 4 is answered after read 5 has started, 4 no longer equals readSerial and its
        // result is dropped. The reading flag then stays set until read 5 is answered.
        if (serial != d->readSerial)
            return;
        d->reading = false;
        d->show(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&PanelPrivate::read, d->readAssetId));
}

} // namespace AssetCollections
