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
#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace AssetCollections {

namespace {

AssetEntry entryForMember(const Kelm::AssetCollectionMember &member)
{
    switch (member.assetType) {
    case 1: {
        const int id = SQL::File::fileIdForAsset(member.assetID);
        const Kelm::FilePtr file = id > 0 ? Kelm::File::get(id, Kelm::Clip::Synchronous) : Kelm::FilePtr();
        return file ? AssetEntry(file) : AssetEntry();
    }
    case 2: {
        const int id = SQL::Image::imageIdForAsset(member.assetID);
        const Kelm::ImagePtr image = id > 0 ? Kelm::Image::get(id, Kelm::Clip::Synchronous) : Kelm::ImagePtr();
        return image ? AssetEntry(image) : AssetEntry();
    }
    case 3: {
        const int id = SQL::Clip::clipIdForAsset(member.assetID);
        const Kelm::ClipPtr clip = id > 0 ? Kelm::Clip::get(id, Kelm::Clip::Synchronous) : Kelm::ClipPtr();
        return clip ? AssetEntry(clip) : AssetEntry();
    }
    default:
        return AssetEntry();
    }
}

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

int currentAssetId(const Kelm::AssetPtr &asset)
{
    return asset && asset->assetData() ? asset->assetData()->assetID() : -1;
}

} // namespace

ClickableLabel::ClickableLabel(const AssetEntry &entry, int assetId, QWidget *parent)
    : QLabel(parent), m_entry(entry), m_assetId(assetId)
{
}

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
    BrowserResources::initBrowserResources();
    setProperty("hoverImage", QPixmap(QStringLiteral(":/buttons/remove_hover")));
    setProperty("pressedImage", QPixmap(QStringLiteral(":/buttons/remove_on")));
    setProperty("image", QPixmap(QStringLiteral(":/buttons/remove")));
    setToolTip(tr("Remove from the collection"));
}

Panel::PanelPrivate::PanelPrivate(Panel *q, bool readOnly)
    : QObject(q), q(q), readOnly(readOnly), frame(new QWidget(q)), layout(new QVBoxLayout(frame))
{
    auto *outer = new QVBoxLayout(q);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    outer->addStretch(1);
    frame->hide();
}

void Panel::PanelPrivate::addCollection(const Kelm::AssetCollectionData &collection)
{
    qDebug() << "addAssetCollection";
    qDebug() << "members:" << collection.members().size();
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, column == 3 ? 1 : 0);
    int row = 0;
    if (!collection.name().isEmpty()) {
        auto *header = new QLabel(collection.name(), frame);
        header->setObjectName(QStringLiteral("group_header"));
        header->setTextFormat(Qt::PlainText);
        grid->addWidget(header, 0, 0, 1, 2);
        labels << header;
        row = 1;
    }
    const int own = currentAssetId(asset);
    for (const Kelm::AssetCollectionMember &member : collection.members()) {
        if (member.assetID == own)
            continue;
        const AssetEntry memberEntry = entryForMember(member);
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
    layout->addLayout(grid);
}

bool Panel::PanelPrivate::removeMember(int collectionId, int assetId, QString *action,
                                       Kelm::AssetCollectionData *written)
{
    Database::Transaction transaction(QStringLiteral("quillmere"));
    if (!transaction.isValid() || !SQL::AssetCollection::lockCollection(collectionId)) {
        qWarning() << "AssetCollections: the collection" << collectionId << "cannot be changed";
        return false;
    }
    Kelm::AssetCollectionData collection = SQL::AssetCollection::getAssetCollection(collectionId);
    // Another client may have changed the collection since it was shown: taking
    // a member out of that newer list would undo what the other client did.
    if (collection.collectionID() != collectionId || !shown.contains(collectionId)
        || !sameMembers(collection.members(), shown.value(collectionId))) {
        qWarning() << "AssetCollections: the collection" << collectionId << "changed since it was read";
        return false;
    }
    for (const Kelm::AssetCollectionMember &member : collection.members()) {
        if (member.assetID == assetId) {
            collection.removeMember(member);
            break;
        }
    }
    if (!collection.isModified())
        return false;
    if (collection.members().size() == 1) {
        collection.removeMember(collection.members().first());
        if (!SQL::AssetCollection::deleteAssetCollection(collection))
            return false;
        *action = QStringLiteral("deleted");
    } else {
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

void Panel::PanelPrivate::onMemberClicked(int)
{
    const auto *label = qobject_cast<ClickableLabel *>(sender());
    if (label && label->entry().isValid())
        emit q->assetActivated(label->entry());
}

void Panel::PanelPrivate::onRemoveClicked(bool)
{
    const auto *button = qobject_cast<AssetRemoveButton *>(sender());
    if (!button || button->collectionId() < 1 || button->assetId() < 1)
        return;
    if (readOnly || !AssetView::hasFeatures(Kelm::MetaDataWritesFeature))
        return;
    QString action;
    Kelm::AssetCollectionData written;
    if (!removeMember(button->collectionId(), button->assetId(), &action, &written)) {
        // What is shown may be out of date: show the collections as they are now.
        QMetaObject::invokeMethod(q, &Panel::refresh, Qt::QueuedConnection);
        return;
    }
    publish(written, action);
    // The button that was clicked goes with the refresh: not while its signal runs.
    QMetaObject::invokeMethod(q, &Panel::refresh, Qt::QueuedConnection);
}

void Panel::PanelPrivate::onAssetChanged(Kelm::Field)
{
    // An asset announces every edit, thumbnail and status change; the blocks
    // depend only on which asset it is and whether it is valid, so any other
    // change would read the same collections and members again.
    const bool valid = asset && asset->isValid();
    if (valid == readValid && (!valid || currentAssetId(asset) == readAssetId))
        return;
    q->refresh();
}

Panel::Panel(QWidget *parent, bool readOnly) : QWidget(parent), d(new PanelPrivate(this, readOnly)) {}

Panel::~Panel() = default;

void Panel::setEntry(const AssetEntry &entry)
{
    d->entry = entry;
}

QWidget *Panel::frame() const
{
    return d->frame;
}

void Panel::setAsset(Kelm::AssetPtr asset)
{
    if (d->asset)
        d->asset->disconnectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    d->asset = asset;
    if (d->asset)
        d->asset->connectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    refresh();
}

void Panel::refresh()
{
    qDeleteAll(d->labels);
    d->labels.clear();
    qDeleteAll(d->removeButtons);
    d->removeButtons.clear();
    d->shown.clear();
    WindowUtils::emptyLayout(d->layout);
    d->readValid = d->asset && d->asset->isValid();
    d->readAssetId = currentAssetId(d->asset);
    if (!d->readValid) {
        d->frame->hide();
        return;
    }
    const QList<Kelm::AssetCollectionData> collections = SQL::AssetCollection::collectionsForAsset(d->readAssetId);
    for (const Kelm::AssetCollectionData &collection : collections) {
        d->shown.insert(collection.collectionID(), collection.members());
        d->addCollection(collection);
    }
    d->frame->setVisible(!collections.isEmpty());
}

} // namespace AssetCollections
