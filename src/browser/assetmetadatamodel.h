#pragma once

#include "browser/assetentry.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <functional>

namespace AssetMetaData {

//! The properties of one browsable entry as label and value cells, two columns,
//! one property per row. Five clip texts and the comment are edited in place
//! (sent to the servers at once); three rows carry a check box that switches how
//! their value is written. GUI thread only.
class Model : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Property {
        Name, Project, Tape, Scene, Take, Captured, Modified, MediaSpace, Backups, Owner, Status, OtherVersions,
        VideoFormat, VideoFileType, VideoCodec, FrameResolution, AspectRatio, FrameRate, VideoTrack,
        AudioFileType, AudioBitDepth, AudioSampleRate, AudioTracks, DataTracks,
        StartTimecode, EndTimecode, Duration, MarkIn, MarkOut, InOut, Comment,
        PropertyCount = 35
    };

    explicit Model(QObject *parent = nullptr);
    ~Model() override;

    void setAsset(const AssetEntry &entry);
    AssetEntry asset() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! Writes only what the user may write; false whenever nothing was written
    //! (no clip, no asset, no right, the same text, a property that is not edited).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    //! The name of a frame format: "4K UHD", "HD", "PAL" and so on.
    static QString videoFormatName(const Media::FrameFormat &format);
    //! Whether the signed-in user may edit the property (the metadata-write
    //! right, and for name and tape also the right to update all metadata).
    static bool mayEdit(int property);

private:
    class ModelPrivate;
    ModelPrivate *d;
};

//! One section of the model's rows for one table, without the rows that do not
//! apply to the entry's kind of asset.
class FilteredModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum Section { General = 1, VideoSection = 2, AudioSection = 4, Timecodes = 8, CommentSection = 16, Custom = 32 };

    FilteredModel(Model *source, int sections, QObject *parent = nullptr);
    //! Whether the comment section also takes its two spacer rows.
    static void setCommentSearchCheck(std::function<bool()> check);
    bool commentSearch() const { return m_commentSearch; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_sections;
    bool m_commentSearch;
};

} // namespace AssetMetaData
