/*
 * Decides which rows of a media model are shown and which of two rows comes first. Qt asks
 * filterAcceptsRow() about source rows and lessThan() about pairs of them; lessThan() picks a
 * comparison by column and view mode, and nameLessThan() with placeKey() settles the cases that go
 * by name. sort() remembers the request in m_sortColumn and m_sortOrder, and keepSort() gives it
 * to Qt again after the source's columns have changed. setSourceModel() ties both keepSort() and
 * the filter to the signals of the source. A source of another type is not filtered and gets Qt's
 * own comparison.
 */
#include "browser/mediametadatasortmodel.h"

#include "browser/assetentry.h"
#include "browser/mediametadatamodel.h"

#include <tuple>

namespace {

// Texts the collation holds equal are before each other in neither direction; Qt's proxy sorts
// stably, so such rows keep their relative order.
bool collatesBefore(const QString &left, const QString &right)
{
    return QString::localeAwareCompare(left, right) < 0;
}

// An invalid rate counts as 1.0, so rows without one still compare with the rest: 1.0 comes before
// 23.976, and that before 24.
double rateValue(const Media::FrameRate &rate)
{
    return rate.isValid() ? rate.toDouble() : 1.0;
}

//! Where a narrowed entry lies in its clip: entries of one name order by
//! (narrowed, rate, frames into the clip's day, log entry, marker). Plain assets
//! come first; points that cannot be placed still get a place, so the order
//! stays a strict weak order.
std::tuple<int, double, qint64, int, int> placeKey(const AssetEntry &entry)
{
    // An id of -1 means there is none; either id is enough to make the entry a part of its clip.
    const bool narrowed = entry.logEntryId() != -1 || entry.markerId() != -1;
    if (!narrowed)
        return { 0, 0.0, 0, 0, 0 };
    const Media::Timecode in = entry.in();
    const Media::FrameRate rate = in.frameRate();
    // Without a rate there is no frame position to compare; the leading 1 puts such entries after
    // plain assets and before placed ones, in order of their ids.
    if (!rate.isValid())
        return { 1, 0.0, 0, entry.logEntryId(), entry.markerId() };
    qint64 offset = in.frames();
    if (entry.clip()) {
        const Media::Timecode start = entry.clip()->startTimecode();
        // Frame numbers can be subtracted only at one rate; with a start of another rate the
        // offset stays the entry's own frame number.
        if (start.frameRate() == rate) {
            // A clip that crosses midnight counts from its start.
            const qint64 day = Media::Timecode(23, 59, 59, 0, rate).frames() + qint64(rate.toDouble() + 0.5);
            // C++ keeps the sign of the dividend in %, hence the added day and the second %. At 25
            // fps a day has 86399 * 25 + 25 = 2160000 frames: a clip from 23:59:50:00 (2159750)
            // with a marker at 00:00:10:00 (250) gives -2159500, then 500, which is 20 seconds
            // into the clip. The test for day > 0 keeps the division from a zero day.
            offset = day > 0 ? ((offset - start.frames()) % day + day) % day : offset;
        }
    }
    return { 2, rate.toDouble(), offset, entry.logEntryId(), entry.markerId() };
}

// An invalid ratio counts as 1.0 and so ranks with square pictures; the casts keep the division
// from dropping the fraction.
double ratioValue(const Media::AspectRatio &ratio)
{
    return ratio.isValid() ? double(ratio.numerator()) / double(ratio.denominator()) : 1.0;
}

// Rows without a size count -1 x -1; 64 bits, so no product can overflow.
qint64 area(const MediaMetaDataModel &model, const QModelIndex &index)
{
    return qint64(model.frameWidth(index)) * qint64(model.frameHeight(index));
}

} // namespace

MediaMetaDataSortModel::MediaMetaDataSortModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

// The request is stored before Qt acts on it, as keepSort() compares Qt's state with these two
// members. A column of -1, which asks for the source's own order, is stored too and makes
// keepSort() idle.
void MediaMetaDataSortModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    QSortFilterProxyModel::sort(column, order);
}

void MediaMetaDataSortModel::setSourceModel(QAbstractItemModel *model)
{
    // The old source is let go first, so that its signals no longer re-sort or re-filter this
    // proxy, and setting the same model twice leaves no doubled connections.
    if (QAbstractItemModel *old = sourceModel()) {
        disconnect(old, &QAbstractItemModel::columnsInserted, this, &MediaMetaDataSortModel::keepSort);
        disconnect(old, &QAbstractItemModel::columnsRemoved, this, &MediaMetaDataSortModel::keepSort);
        if (auto *media = qobject_cast<MediaMetaDataModel *>(old))
            disconnect(media, &MediaMetaDataModel::excludeVirtualSubclipsChanged, this,
                       &MediaMetaDataSortModel::invalidateFilter);
    }
    QSortFilterProxyModel::setSourceModel(model);
    // Connected after the proxy's own handlers, so these run once they are done.
    if (model) {
        connect(model, &QAbstractItemModel::columnsInserted, this, &MediaMetaDataSortModel::keepSort);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &MediaMetaDataSortModel::keepSort);
        // The signal makes Qt ask filterAcceptsRow() again for the rows. invalidateFilter() is
        // protected in Qt's class, which is why its address is taken through this one.
        if (auto *media = qobject_cast<MediaMetaDataModel *>(model))
            connect(media, &MediaMetaDataModel::excludeVirtualSubclipsChanged, this,
                    &MediaMetaDataSortModel::invalidateFilter);
    }
}

// Gives the remembered sort to Qt again if Qt has dropped it. Nothing happens while no column is
// wanted, while the wanted one does not exist, or while Qt still holds it. With column 12 wanted
// and 10 columns present the call does nothing; once there are 13, a dropped sort is restored.
void MediaMetaDataSortModel::keepSort()
{
    if (m_sortColumn >= 0 && m_sortColumn < columnCount() && sortColumn() != m_sortColumn)
        QSortFilterProxyModel::sort(m_sortColumn, m_sortOrder);
}

bool MediaMetaDataSortModel::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    const auto *model = qobject_cast<const MediaMetaDataModel *>(sourceModel());
    if (!model || !model->excludeVirtualSubclips())
        return true;
    // The row is one of the source, not of the proxy, so the index is made by the source model;
    // column 0 is enough to reach the entry.
    return !model->entry(model->index(row, 0, parent)).isVirtualSubclip();
}

bool MediaMetaDataSortModel::nameLessThan(const MediaMetaDataModel &model, const QModelIndex &left,
                                          const QModelIndex &right) const
{
    const QString leftName = model.name(left);
    const QString rightName = model.name(right);
    // Only identical names go on to placeKey(). Tuples compare from the left, so of two log
    // entries at one rate the one at frame 500 precedes the one at frame 900, whatever their ids.
    if (leftName != rightName) {
        const int order = QString::localeAwareCompare(leftName, rightName);
        // Names the collation holds equal still differ: their code units decide.
        return order != 0 ? order < 0 : leftName < rightName;
    }
    return placeKey(model.entry(left)) < placeKey(model.entry(right));
}

bool MediaMetaDataSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    const auto *model = qobject_cast<const MediaMetaDataModel *>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::lessThan(left, right);
    const int column = sortColumn();
    // Columns past the fixed ones have no typed getter and compare by their displayed text. This
    // comes before the view mode is looked at, so it holds in each mode.
    if (column >= MediaMetaDataModel::FixedColumns)
        return collatesBefore(left.data().toString(), right.data().toString());
    const int mode = model->viewMode();
    if (mode == 4)
        return captureLessThan(*model, column, left, right);
    // Modes above 2, apart from 4, order by name whichever column is chosen; the switch below
    // serves the remaining modes.
    if (mode > 2)
        return nameLessThan(*model, left, right);
    switch (column) {
    case MediaMetaDataModel::SizeColumn:
        return model->fileSize(left) < model->fileSize(right);
    case MediaMetaDataModel::ResolutionColumn:
        return area(*model, left) < area(*model, right);
    case MediaMetaDataModel::CapturedColumn:
        return model->captured(left) < model->captured(right);
    case MediaMetaDataModel::ModifiedColumn:
        return model->modified(left) < model->modified(right);
    case MediaMetaDataModel::FileTypeColumn:
        return model->fileType(left) < model->fileType(right);
    case MediaMetaDataModel::CodecColumn:
        return model->videoCodecName(left) < model->videoCodecName(right);
    case MediaMetaDataModel::FrameRateColumn:
        return rateValue(model->startTimecode(left).frameRate()) < rateValue(model->startTimecode(right).frameRate());
    case MediaMetaDataModel::StartColumn:
        // Start, end and duration compare as text, character by character, not as frame counts.
        return model->startTimecode(left).toString(0) < model->startTimecode(right).toString(0);
    case MediaMetaDataModel::EndColumn:
        return model->endTimecode(left).toString(0) < model->endTimecode(right).toString(0);
    case MediaMetaDataModel::DurationColumn:
        return model->duration(left).toString(0) < model->duration(right).toString(0);
    case MediaMetaDataModel::MediaSpaceColumn:
        return collatesBefore(model->mediaSpaceNames(left), model->mediaSpaceNames(right));
    case MediaMetaDataModel::DirectoryColumn:
        return collatesBefore(model->directories(left), model->directories(right));
    case MediaMetaDataModel::FileNameColumn:
        return collatesBefore(model->fileName(left), model->fileName(right));
    case MediaMetaDataModel::StatusColumn:
        return statusLessThan(*model, left, right);
    case MediaMetaDataModel::AspectRatioColumn:
        return ratioValue(model->aspectRatio(left)) < ratioValue(model->aspectRatio(right));
    case MediaMetaDataModel::CommentColumn:
        return collatesBefore(model->comment(left), model->comment(right));
    case MediaMetaDataModel::SceneColumn:
        return collatesBefore(model->scene(left), model->scene(right));
    case MediaMetaDataModel::TakeColumn:
        return collatesBefore(model->take(left), model->take(right));
    case MediaMetaDataModel::TapeColumn:
        return collatesBefore(model->tape(left), model->tape(right));
    case MediaMetaDataModel::ProjectColumn:
        return collatesBefore(model->project(left), model->project(right));
    case MediaMetaDataModel::BackupsColumn:
        // The joined text depends on the order of the names: "A,B" and "B,A" are different values
        // here.
        return collatesBefore(model->storageNames(left).join(QLatin1Char(',')),
                              model->storageNames(right).join(QLatin1Char(',')));
    default:
        return nameLessThan(*model, left, right);
    }
}

bool MediaMetaDataSortModel::statusLessThan(const MediaMetaDataModel &model, const QModelIndex &left,
                                            const QModelIndex &right) const
{
    const int leftFlags = int(model.statusFlags(left));
    const int rightFlags = int(model.statusFlags(right));
    // The flags compare as one number, so a higher bit outweighs all lower ones together: 4 comes
    // after 3, which is 1 and 2 combined.
    return leftFlags != rightFlags ? leftFlags < rightFlags : nameLessThan(model, left, right);
}

bool MediaMetaDataSortModel::captureLessThan(const MediaMetaDataModel &model, int column, const QModelIndex &left,
                                             const QModelIndex &right) const
{
    // The captures tree has columns of its own.
    switch (column) {
    // These numbers are positions in the captures tree and do not match the enum used in
    // lessThan(); a column moved there has to be moved here as well. Column 0 falls to the default
    // and goes by name.
    case 1:
        return model.fileSize(left) < model.fileSize(right);
    case 2:
        return area(model, left) < area(model, right);
    case 3:
        return model.modified(left) < model.modified(right);
    case 4:
        return model.fileType(left) < model.fileType(right);
    case 5:
        return model.videoCodecName(left) < model.videoCodecName(right);
    case 6:
        return model.startTimecode(left).toString(0) < model.startTimecode(right).toString(0);
    case 7:
        return model.endTimecode(left).toString(0) < model.endTimecode(right).toString(0);
    case 8:
        return statusLessThan(model, left, right);
    default:
        return nameLessThan(model, left, right);
    }
}
