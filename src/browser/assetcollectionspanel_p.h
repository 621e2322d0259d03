#pragma once

#include "browser/assetcollectionspanel.h"
#include "data/assetcollectiondata.h"
#include "database/field.h"
#include "widgets/imagebutton.h"

#include <QHash>
#include <QLabel>
#include <QMap>

class QBoxLayout;

namespace AssetCollections {

//! A member's thumbnail or name; a left click opens the member.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    ClickableLabel(const AssetEntry &entry, int assetId, QWidget *parent = nullptr);

    AssetEntry entry() const { return m_entry; }
    int assetId() const { return m_assetId; }

signals:
    void clicked(int assetId);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    AssetEntry m_entry;
    int m_assetId;
};

//! Takes one member out of one collection.
class AssetRemoveButton : public ImageButton
{
    Q_OBJECT

public:
    AssetRemoveButton(int collectionId, int assetId, QWidget *parent = nullptr);

    int collectionId() const { return m_collectionId; }
    int assetId() const { return m_assetId; }

private:
    int m_collectionId;
    int m_assetId;
};

class Panel::PanelPrivate : public QObject
{
    Q_OBJECT

public:
    PanelPrivate(Panel *q, bool readOnly);

    //! The live file, image or clip behind a member, loaded; none when it is not found.
    struct Member
    {
        Kelm::FilePtr file;
        Kelm::ImagePtr image;
        Kelm::ClipPtr clip;
        AssetEntry entry() const;
    };
    //! Loads the member's file, image or clip from the metadata service when it
    //! is not loaded yet: on the worker that reads the collections.
    static Member loadMember(const Kelm::AssetCollectionMember &member);
    //! The collections of an asset and, by asset id, their other members: read
    //! and loaded on a worker.
    struct Read
    {
        QList<Kelm::AssetCollectionData> collections;
        QHash<int, Member> members;
        //! False when the collections could not be read: not an asset in none.
        bool ok = true;
    };
    static Read read(int assetId);
    void show(const Read &read);
    void addCollection(const Kelm::AssetCollectionData &collection, const QHash<int, Member> &members);
    void clear();
    //! Takes the member out, or deletes a collection left with one member, in
    //! one transaction, only when the collection is still as \a shown: on a worker.
    static bool removeMember(int collectionId, int assetId, const QList<Kelm::AssetCollectionMember> &shown,
                             QString *action, Kelm::AssetCollectionData *written);
    static void publish(const Kelm::AssetCollectionData &collection, const QString &action);

    Panel *q;
    bool readOnly;
    QWidget *frame;
    Kelm::AssetPtr asset;
    QList<QLabel *> labels;
    QList<AssetRemoveButton *> removeButtons;
    QBoxLayout *layout;
    AssetEntry entry;
    //! The members of each collection as last shown.
    QMap<int, QList<Kelm::AssetCollectionMember>> shown;
    //! What the blocks were last read for.
    bool readValid = false;
    int readAssetId = -1;
    //! The latest read asked for; an older one that ends later is dropped.
    quint64 readSerial = 0;
    bool reading = false;

public slots:
    void onExploreToClip();
    void onOpenClip();
    void onMemberClicked(int);
    void onRemoveClicked(bool);
    void onAssetChanged(Kelm::Field);
};

} // namespace AssetCollections
