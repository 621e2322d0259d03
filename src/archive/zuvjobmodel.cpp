#include "archive/zuvjobmodel.h"

ZuvJobModel::ZuvJobModel(QObject *parent) : QAbstractTableModel(parent) {}

void ZuvJobModel::setJob(const Zuv::ZuvJobPtr &job)
{
    beginResetModel();
    if (m_job)
        disconnect(m_job.data(), nullptr, this, nullptr);
    m_job = job;
    if (m_job) {
        connect(m_job.data(), &Zuv::ZuvJob::entryAdded, this, &ZuvJobModel::onEntryAdded);
        connect(m_job.data(), &Zuv::ZuvJob::entryRemoved, this, &ZuvJobModel::onEntryRemoved);
        connect(m_job.data(), &Zuv::ZuvJob::restoreStateChanged, this, &ZuvJobModel::onEntryChanged);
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
    if (role == Qt::DecorationRole && index.column() == PictureColumn) {
        Kelm::AssetPtr asset = entry.clip() ? Kelm::AssetPtr(entry.clip().data())
                               : entry.image() ? Kelm::AssetPtr(entry.image().data())
                                               : Kelm::AssetPtr(entry.file().data());
        return asset ? QVariant(asset->loadThumbnail()) : QVariant();
    }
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
        return entry.progress() >= 0 ? tr("%1 (%2%)").arg(jobStateToString(entry.state())).arg(entry.progress())
                                     : jobStateToString(entry.state());
    default:
        return {};
    }
}

QVariant ZuvJobModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    if (isReadOnly() || parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_removing = true;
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
    const int row = m_job->indexOf(entry);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
