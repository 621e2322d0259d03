#include "browser/mediametadatamodel.h"

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "data/clipdata.h"
#include "data/searchfield.h"
#include "util/utilities.h"

namespace {

// Column by column, the search field that sorts it; column 21 has none.
const Search::Field columnFields[MediaMetaDataModel::FixedColumns] = {
    Search::CLIPNAME,      Search::FILE_SIZE,   Search::FRAME_SIZE,   Search::CAPTURED,
    Search::MODIFIED,      Search::FILE_TYPE,   Search::VIDEO_CODEC,  Search::FRAME_RATE,
    Search::CLIP_START_TIME, Search::CLIP_END_TIME, Search::CLIP_DURATION, Search::MEDIA_SPACES_NAMES,
    Search::DIR,           Search::FILENAME,    Search::STATUS,       Search::ASPECT_RATIO,
    Search::COMMENTS,      Search::SCENE,       Search::TAKE,         Search::TAPE,
    Search::PROJECT,       Search::NO_FIELD,
};

const QString noTime = QStringLiteral("--:--:--:--");

} // namespace

MediaMetaDataModel::MediaMetaDataModel(QObject *parent) : QAbstractItemModel(parent) {}

void MediaMetaDataModel::setViewMode(int mode)
{
    if (mode == m_viewMode)
        return;
    beginResetModel();
    m_viewMode = mode;
    endResetModel();
}

int MediaMetaDataModel::columnForField(const Search::Sorting &sorting)
{
    if (sorting.fixedField == Search::NO_FIELD)
        return -1;
    for (int column = 0; column < FixedColumns; ++column) {
        if (columnFields[column] == sorting.fixedField)
            return column;
    }
    return -1;
}

int MediaMetaDataModel::columnFieldFor(int column)
{
    return column >= 0 && column < FixedColumns ? int(columnFields[column]) : int(Search::NO_FIELD);
}

Search::Sorting MediaMetaDataModel::sortingForColumn(int) const
{
    return Search::Sorting(int(Search::CLIPNAME), QString(), 0);
}

bool MediaMetaDataModel::excludeVirtualSubclips() const
{
    return m_store && m_store->excludeVirtualSubclips();
}

QVariant MediaMetaDataModel::displayData(const AssetEntry &entry, int column) const
{
    const bool recording = entry.statusFlags() & recordingFlag;
    switch (column) {
    case NameColumn:
        return entry.name();
    case SizeColumn:
        return recording ? tr("Recording") : Util::fileSizeText(quint64(qMax<qint64>(0, entry.fileSize())), 0, 2);
    case CapturedColumn:
        return entry.captured().toLocalTime();
    case ModifiedColumn:
        return entry.modified().toLocalTime();
    case FileTypeColumn:
        return entry.fileTypeName().toUpper();
    case CodecColumn:
        return entry.videoCodecName();
    case FrameRateColumn: {
        const Media::FrameRate rate = entry.startTimecode().frameRate();
        return rate.isNull() ? QStringLiteral("-") : rate.toDisplayString();
    }
    case StartColumn:
        return entry.startTimecode().toString(4);
    case EndColumn:
        return recording ? noTime : entry.endTimecode().toString(4);
    case DurationColumn:
        return recording ? noTime : entry.duration().toString(4);
    case StatusColumn:
        return Kelm::ClipData::statusText(entry.statusFlags());
    default:
        break;
    }
    if (!entry.asset())
        return QVariant();
    switch (column) {
    case CommentColumn:
        return entry.asset()->assetData()->comment();
    case SceneColumn:
        return entry.scene();
    case TakeColumn:
        return entry.take();
    case TapeColumn:
        return entry.tape();
    case ProjectColumn:
        return entry.project();
    default:
        return QVariant();
    }
}
