#pragma once

#include "browser/assetcollectionspanel.h"
#include "data/assetcollectiondata.h"
#include "database/field.h"
#include "widgets/imagebutton.h"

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

    void addCollection(const Kelm::AssetCollectionData &collection);
    //! Takes the member out, or deletes a collection left with one member, in
    //! one transaction, only when the collection is still as it was shown.
    bool removeMember(int collectionId, int assetId, QString *action, Kelm::AssetCollectionData *written);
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

public slots:
    void onExploreToClip();
    void onOpenClip();
    void onMemberClicked(int);
    void onRemoveClicked(bool);
    void onAssetChanged(Kelm::Field);
};

} // namespace AssetCollections
