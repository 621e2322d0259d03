#pragma once

#include "assets/asset.h"
#include "browser/assetentry.h"

#include <QWidget>

namespace AssetCollections {

//! The asset collections that hold the current asset, one block per
//! collection with its other members: a thumbnail and a name that open the
//! member, and, for a user who may write metadata, a button that takes the
//! member out of the collection. Other clients hear of each change through
//! an "asset:collection:" system message.
class Panel : public QWidget
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr, bool readOnly = false);
    ~Panel() override;

    //! The entry that exploring and opening act on.
    void setEntry(const AssetEntry &entry);
    QWidget *frame() const;
    //! True while the collections are read: the database is asked on a worker,
    //! and the blocks shown stay until the answer comes.
    bool isReading() const;

signals:
    void assetActivated(AssetEntry entry);

public slots:
    //! Reads the collections again, without waiting for the database.
    void refresh();
    void setAsset(Kelm::AssetPtr asset);

private:
    class PanelPrivate;
    PanelPrivate *d;
};

} // namespace AssetCollections
