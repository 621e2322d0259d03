/*
 * A table model whose rows are edited in place and reordered by drag and drop. setSubject(),
 * setData() and removeRows() end with appendEmptyRow(), which adds a blank last row when there is
 * none. A drag carries row numbers from mimeData() to dropMimeData(), which hands the move to
 * moveRow(). Inserting, removing and moving each emit itemMoved() with the row a view may want to
 * make current.
 */
#include "widgets/subjectmodel.h"

#include <QDataStream>
#include <QMimeData>
#include <QtDebug>

#include <algorithm>

namespace {
const QString kMime = QStringLiteral("application/internal-index");
// A drag payload holds at most every row of a table; anything larger is not ours.
constexpr qint32 kMaxPayloadRows = 1 << 20;
}

SubjectModel::SubjectModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers{tr("No."), tr("Subject"), tr("Description")}
{
}

void SubjectModel::setSubject(const SubjectList &subjects)
{
    qDebug() << "setSubject:" << subjects.size();
    beginResetModel();
    m_rows = subjects;
    endResetModel();
    // Comes after the reset has ended, because it announces an insertion of its own, which must
    // not be nested in the reset.
    appendEmptyRow();
}

int SubjectModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int SubjectModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant SubjectModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        // The number is derived from the position, not stored: row 0 shows 001 and row 999 shows
        // 1000.
        return QStringLiteral("%1").arg(index.row() + 1, 3, 10, QLatin1Char('0'));
    case 1:
        return m_rows.at(index.row()).first;
    case 2:
        return m_rows.at(index.row()).second;
    default:
        return QVariant();
    }
}

QVariant SubjectModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags SubjectModel::flags(const QModelIndex &index) const
{
    // Qt also asks for the flags of an invalid index, the empty space of the view; the drop flag
    // there lets a row be dropped outside the rows.
    Qt::ItemFlags f = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 1 || index.column() == 2)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SubjectModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    if (index.column() == 1)
        m_rows[index.row()].first = value.toString();
    else if (index.column() == 2)
        m_rows[index.row()].second = value.toString();
    emit dataChanged(index, index);
    // Typing into the blank last row fills it, so a new blank one follows.
    appendEmptyRow();
    return true;
}

// Adds one blank row per call. A negative row means the end, and one beyond the end is moved back
// to it.
bool SubjectModel::insertRows(int row, int, const QModelIndex &parent)
{
    if (row < 0)
        row = m_rows.size();
    row = qBound(0, row, m_rows.size());
    beginInsertRows(parent, row, row);
    m_rows.insert(row, Subject());
    endInsertRows();
    emit itemMoved(index(row, 0));
    return true;
}

bool SubjectModel::removeRows(int row, int, const QModelIndex &parent)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    beginRemoveRows(parent, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    // Points at the row that moved up, or at the new last one: after removing row 3 of 4, that is
    // row 2. With no rows left the upper bound would be -1, hence the check.
    if (!m_rows.isEmpty())
        emit itemMoved(index(qBound(0, row, m_rows.size() - 1), 0));
    appendEmptyRow();
    return true;
}

QStringList SubjectModel::mimeTypes() const
{
    return {kMime};
}

QMimeData *SubjectModel::mimeData(const QModelIndexList &indexes) const
{
    QList<qint32> rows;
    for (const QModelIndex &index : indexes) {
        // A selected row supplies an index for each column, so its number is taken once.
        if ((index.column() == 0 || index.column() == 1) && !rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty())
        return nullptr;
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // The count goes first, then the row numbers; dropMimeData() reads them in this order.
    out << qint32(rows.size());
    for (qint32 row : rows)
        out << row;
    auto mime = new QMimeData;
    mime->setData(kMime, payload);
    return mime;
}

bool SubjectModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent)
{
    if (!data || !data->hasFormat(kMime))
        return false;
    QDataStream in(data->data(kMime));
    qint32 count = 0;
    in >> count;
    // The count comes from the payload, so it is checked before it drives the loop. A failed read
    // leaves 0 and is refused too.
    if (in.status() != QDataStream::Ok || count <= 0 || count > kMaxPayloadRows) {
        if (count > kMaxPayloadRows)
            qWarning() << "SubjectModel::dropMimeData - refusing a payload of" << count << "rows";
        return false;
    }
    QList<qint32> rows;
    for (qint32 i = 0; i < count; ++i) {
        qint32 row = 0;
        in >> row;
        if (in.status() != QDataStream::Ok)
            break;
        rows.append(row);
    }
    if (rows.isEmpty())
        return false;
    std::sort(rows.begin(), rows.end());
    // A drop outside the rows gives -1, which moveRow() takes as the first place.
    const int target = parent.isValid() ? parent.row() : -1;
    if (rows.first() == target)
        return true;
    return moveRow(rows.first(), target);
}

bool SubjectModel::moveRow(int from, int to)
{
    if (from < 0 || from >= m_rows.size() || to < -1 || to >= m_rows.size())
        return false;
    // Announced as a removal and an insertion, so persistent indexes to the moved row do not
    // survive.
    beginRemoveRows(QModelIndex(), from, from);
    const Subject moved = m_rows.takeAt(from);
    endRemoveRows();
    // Taking the row out shifts the later ones up by one. Moving 1 below 3 gives 3 + 1 - 1 = 3;
    // moving 3 below 0 gives 1; a target of -1 gives 0.
    const int dest = to + 1 - (to > from ? 1 : 0);
    beginInsertRows(QModelIndex(), dest, dest);
    m_rows.insert(dest, moved);
    endInsertRows();
    // The numbers in the first column depend on position, so the whole table is refreshed.
    emit dataChanged(index(0, 0), index(m_rows.size() - 1, 2));
    qDebug() << "item moved:" << dest;
    emit itemMoved(index(dest, 0));
    return true;
}

void SubjectModel::appendEmptyRow()
{
    // Blank means both texts are empty. insertRows() does not call back here, so this adds at most
    // one row.
    if (m_rows.isEmpty() || !m_rows.last().first.isEmpty() || !m_rows.last().second.isEmpty())
        insertRows(m_rows.size(), 1);
}
