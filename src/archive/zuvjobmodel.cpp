/*
 * Presents a job's entries as table rows, reading them from the job on each request and keeping no
 * copy. The job's signals drive the updates: an added or removed entry resets the table, while a
 * changed one repaints its row. Pictures are fetched in the background and cached by asset
 * address, and their cells are repainted on arrival.
 */
#include "archive/zuvjobmodel.h"


namespace {

// The asset whose picture an entry shows.
Kelm::AssetPtr assetOf(const Zuv::ZuvJobEntry &entry)
{
    // The clip is tried first, then the image; with neither, the file pointer is used, and it may
    // be null.
    return entry.clip()    ? Kelm::AssetPtr(entry.clip().data())
           : entry.image() ? Kelm::AssetPtr(entry.image().data())
                           : Kelm::AssetPtr(entry.file().data());
}

} // namespace

ZuvJobModel::ZuvJobModel(QObject *parent)
    : QAbstractTableModel(parent), m_thumbnails(new Util::PictureFetches(this))
{
    connect(m_thumbnails, &Util::PictureFetches::arrived, this, &ZuvJobModel::thumbnailArrived);
}

void ZuvJobModel::setJob(const Zuv::ZuvJobPtr &job)
{
    beginResetModel();
    // The old job can live on with other holders, and its signals would keep reaching this model.
    if (m_job)
        disconnect(m_job.data(), nullptr, this, nullptr);
    m_job = job;
    // The keys are addresses, which may be used again for other assets once the old ones are
    // freed.
    m_thumbnails->clear();
    if (m_job) {
        connect(m_job.data(), &Zuv::ZuvJob::entryAdded, this, &ZuvJobModel::onEntryAdded);
        connect(m_job.data(), &Zuv::ZuvJob::entryRemoved, this, &ZuvJobModel::onEntryRemoved);
        connect(m_job.data(), &Zuv::ZuvJob::restoreStateChanged, this, &ZuvJobModel::onEntryChanged);
        connect(m_job.data(), &Zuv::ZuvJob::entryChanged, this, &ZuvJobModel::onEntryChanged);
    }
    endResetModel();
}

int ZuvJobModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_job ? 0 : m_job->itemCount();
}

int ZuvJobModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ZuvJobModel::data(const QModelIndex &index, int role) const
{
    if (!m_job || !index.isValid() || index.row() >= m_job->itemCount())
        return {};
    const Zuv::ZuvJobEntry entry = m_job->entry(index.row());
    if (role == Qt::DecorationRole && index.column() == PictureColumn)
        return thumbnail(entry);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return entry.name();
    case InColumn:
        return entry.startTime().isNull() ? QString() : entry.startTime().toString();
    case OutColumn:
        return entry.endTime().isNull() ? QString() : entry.endTime().toString();
    case StateColumn:
        // A negative progress leaves out the percentage and shows the state alone.
        return entry.progress() >= 0 ? tr("%1 (%2%)").arg(jobStateToString(entry.state())).arg(entry.progress())
                                     : jobStateToString(entry.state());
    default:
        return {};
    }
}

QVariant ZuvJobModel::thumbnail(const Zuv::ZuvJobEntry &entry) const
{
    // Entries that hold the same asset object share one key and so one fetch. Until a picture is
    // there the cell gets an empty variant.
    const Kelm::AssetPtr asset = assetOf(entry);
    if (!asset)
        return {};
    // The fetch waits for the service (and its retries): the row is drawn again
    // when the picture is there.
    const QImage image = m_thumbnails->picture(quintptr(asset.data()), [asset] { return asset->loadThumbnail(); });
    return image.isNull() ? QVariant() : QVariant(image);
}

void ZuvJobModel::thumbnailArrived(quint64 key, const QImage &image)
{
    if (image.isNull() || !m_job)
        return;
    // The search goes on after a match, because several entries can show the same asset.
    for (int row = 0; row < m_job->itemCount(); ++row) {
        if (quintptr(assetOf(m_job->entry(row)).data()) == key)
            emit dataChanged(index(row, PictureColumn), index(row, PictureColumn), {Qt::DecorationRole});
    }
}

QVariant ZuvJobModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headings come from the base class, which numbers them from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return tr("Name");
    case InColumn:
        return tr("In");
    case PictureColumn:
        return tr("Picture");
    case OutColumn:
        return tr("Out");
    case StateColumn:
        return tr("State");
    default:
        return {};
    }
}

void ZuvJobModel::reset()
{
    // While removeRows() is at work, the views are already being told of the change; a reset
    // between beginRemoveRows() and endRemoveRows() would break that sequence.
    if (!m_job || m_removing)
        return;
    beginResetModel();
    endResetModel();
}

void ZuvJobModel::onEntryAdded(const Zuv::ZuvJobEntry &, int)
{
    reset();
}

void ZuvJobModel::onEntryRemoved(const Zuv::ZuvJobEntry &, int)
{
    reset();
}

void ZuvJobModel::onValidChanged(bool)
{
    reset();
}

bool ZuvJobModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Checked before beginRemoveRows(), since once that has run the announced rows must really go.
    if (isReadOnly() || parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_removing = true;
    // The same row is taken each time because the rest move up: row 2 with a count of 3 removes
    // the entries that were at 2, 3 and 4.
    for (int i = 0; i < count; ++i)
        m_job->removeEntry(m_job->entry(row));
    m_removing = false;
    endRemoveRows();
    return true;
}

void ZuvJobModel::onEntryChanged(const Zuv::ZuvJobEntry &entry)
{
    if (!m_job)
        return;
    // The signal carries a copy of the entry, so its row is looked up now; an entry that has left
    // the job gives -1 and is ignored.
    const int row = m_job->indexOf(entry);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
