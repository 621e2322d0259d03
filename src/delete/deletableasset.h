#pragma once

#include "assets/asset.h"
#include "data/clipdata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"

#include <QImage>
#include <QList>
#include <QString>

namespace Kelm {
class Sequence;
}

//! One asset as a deletion sees it: the live clip, sequence, image or file (at
//! most one), and what the deletion reads of it, taken once when the value is
//! made so that every later step works from the same picture of the asset. A
//! value made from plain values (no live asset) serves callers that already
//! hold the records.
class DeletableAsset
{
public:
    enum Kind { NoAsset = 0, ClipAsset = 1, SequenceAsset = 2, ImageAsset = 3, FileAsset = 4 };

    //! What the deletion reads of an asset.
    struct Values
    {
        Kind kind = NoAsset;
        //! The clip, sequence, image or file id.
        int id = -1;
        int assetId = -1;
        int parentClipId = -1;
        QString name;
        bool valid = false;
        int statusFlags = 0;
        qint64 fileSize = 0;
        //! The clip's first video essence when it is an image sequence, else -1.
        int imageSequenceEssenceId = -1;
        //! The file id of the clip's main file location, else -1.
        int mainFileId = -1;
        QList<Kelm::LocationData> locations;
        QList<Kelm::LocationData> goneLocations;
        QList<Kelm::LocationData> archiveLocations;
        QList<Kelm::FileLocationData> fileLocations;
        Kelm::ClipData clipRecord;
        Kelm::ImageEssenceData imageRecord;
        Kelm::FileData fileRecord;
        QImage thumbnail;
    };

    DeletableAsset() = default;
    explicit DeletableAsset(const Values &values);

    static DeletableAsset fromClip(const Kelm::ClipPtr &clip);
    static DeletableAsset fromImage(const Kelm::ImagePtr &image);
    static DeletableAsset fromFile(const Kelm::FilePtr &file);
    static DeletableAsset fromSequence(Kelm::Sequence *sequence);

    Kind kind() const { return m_values.kind; }
    bool hasClip() const { return m_values.kind == ClipAsset; }
    bool hasImage() const { return m_values.kind == ImageAsset; }
    bool hasFile() const { return m_values.kind == FileAsset; }
    bool hasSequence() const { return m_values.kind == SequenceAsset; }

    //! The asset exists and reports itself valid (the live one when there is one).
    bool isValid() const;
    int id() const { return m_values.id; }
    int assetId() const { return m_values.assetId; }
    int parentClipId() const { return m_values.parentClipId; }
    QString name() const { return m_values.name; }
    int statusFlags() const { return m_values.statusFlags; }
    qint64 fileSize() const { return m_values.fileSize; }
    const Values &values() const { return m_values; }

    const QList<Kelm::LocationData> &locations() const { return m_values.locations; }
    const QList<Kelm::LocationData> &goneLocations() const { return m_values.goneLocations; }
    const QList<Kelm::LocationData> &archiveLocations() const { return m_values.archiveLocations; }
    const QList<Kelm::FileLocationData> &fileLocations() const { return m_values.fileLocations; }
    //! Every backup of every file of the asset, in file order.
    QList<Kelm::BackupLocationData> backupLocations() const;

    //! Marks the live asset as not loaded, so nothing shows rows that are gone.
    void invalidate() const;
    //! Asks the live asset, and a live parent clip, to load again.
    void refresh() const;

    //! The same live objects; for values without a live asset, the same kind and id.
    bool operator==(const DeletableAsset &other) const;
    bool operator!=(const DeletableAsset &other) const { return !(*this == other); }

private:
    Values m_values;
    Kelm::AssetPtr m_live;
};
