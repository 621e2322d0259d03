/*
 * Holds the editable list of predefined markers as a four-column table and mirrors its edits into
 * a shortcut sandbox when one is set. A command key belongs to a row position, not to a marker, so
 * inserting, removing or moving a row registers the whole group anew, while editing a comment or
 * key sequence updates just that row's record. Moves come from drops and from direct moveRow()
 * calls, and end with itemMoved so that a view can follow the row. Key sequences can be checked
 * for conflicts with isShortcutAvailable(), which setData() does not call itself.
 */
#include "markers/predefmarksmodel.h"

#include "markers/markerdrops.h"
#include "markers/markerlist.h"
#include "shortcuts/shortcutssandbox.h"

#include <QDebug>
#include <QMessageBox>
#include <QMimeData>

namespace {

// One prompt is shared by all models in the program. It is returned by reference so that
// setPrompt() can replace the message box for every one of them.
PredefMarksModel::Prompt &prompt()
{
    static PredefMarksModel::Prompt shown = [](const QString &title, const QString &text) {
        QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
    };
    return shown;
}

} // namespace

PredefMarksModel::PredefMarksModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void PredefMarksModel::setPrompt(Prompt shown)
{
    prompt() = std::move(shown);
}

void PredefMarksModel::setMarkers(const QList<Markers::PredefinedMarker> &markers)
{
    // Only the table is replaced here; nothing is written to the sandbox until an edit or a change
    // of rows.
    beginResetModel();
    m_markers = markers;
    endResetModel();
}

int PredefMarksModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_markers.size();
}

int PredefMarksModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant PredefMarksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_markers.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole))
        return QVariant();
    const Markers::PredefinedMarker &marker = m_markers.at(index.row());
    switch (index.column()) {
    case 0:
        // Rows are shown counting from one and padded to three digits: row 0 reads "001", row 11
        // reads "012".
        return QStringLiteral("%1").arg(index.row() + 1, 3, 10, QLatin1Char('0'));
    case 1:
        return marker.colour;
    case 2:
        return marker.comment;
    case 3:
        // Editors get the QKeySequence itself, display gets its portable text, and the user role
        // gets nothing for this column.
        if (role == Qt::EditRole)
            return marker.keySequence;
        return role == Qt::DisplayRole ? QVariant(marker.keySequence.toString(QKeySequence::PortableText)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant PredefMarksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const headers[] = { QT_TR_NOOP("No."), QT_TR_NOOP("Colour"), QT_TR_NOOP("Comment"),
                                           QT_TR_NOOP("Shortcut") };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
        return QVariant();
    return tr(headers[section]);
}

Qt::ItemFlags PredefMarksModel::flags(const QModelIndex &index) const
{
    // The area outside the rows accepts drops too, as long as the table is editable.
    if (!index.isValid())
        return m_editable ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!m_editable)
        return result;
    result |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() >= 1)
        result |= Qt::ItemIsEditable;
    return result;
}

bool PredefMarksModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_markers.size())
        return false;
    Markers::PredefinedMarker &marker = m_markers[index.row()];
    const QString key = Markers::predefinedMarkerKey(index.row());
    switch (index.column()) {
    case 1:
        marker.colour = value.value<QColor>();
        break;
    case 2:
        marker.comment = value.toString();
        if (m_sandbox) {
            // The row's record is fetched, changed in one field and put back under the same key,
            // so its other fields survive. The key comes from the row, which is why rows and
            // records must stay in step.
            ShortCutAction record = m_sandbox->find(key);
            record.description = marker.comment;
            m_sandbox->addShortCut(record);
        }
        break;
    case 3:
        marker.keySequence = value.value<QKeySequence>();
        if (m_sandbox) {
            ShortCutAction record = m_sandbox->find(key);
            record.setKeySequences({ marker.keySequence });
            m_sandbox->addShortCut(record);
        }
        break;
    default:
        break;
    }
    emit dataChanged(index, index);
    return true;
}

bool PredefMarksModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(count)
    Q_UNUSED(parent)
    const int position = row < 0 ? m_markers.size() : qBound(0, row, m_markers.size());
    // One marker is inserted per call. With three markers, both -1 and 9 give position 3, the end
    // of the list.
    beginInsertRows(QModelIndex(), position, position);
    Markers::PredefinedMarker marker;
    marker.colour = Markers::MarkerList::newMarkerColour();
    m_markers.insert(position, marker);
    endInsertRows();
    registerShortcuts();
    emit itemMoved(index(position, 0));
    return true;
}

bool PredefMarksModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (row < 0 || row >= m_markers.size())
        return false;
    // The range is cut at the end of the list: with five markers, row 3 and count 4 remove rows 3
    // and 4. A count of zero or less puts last before row, so nothing is removed, yet the call
    // still succeeds.
    const int last = qMin(m_markers.size(), row + qMax(0, count)) - 1;
    if (last >= row) {
        beginRemoveRows(QModelIndex(), row, last);
        m_markers.erase(m_markers.begin() + row, m_markers.begin() + last + 1);
        endRemoveRows();
    }
    registerShortcuts();
    return true;
}

QStringList PredefMarksModel::mimeTypes() const
{
    return { Markers::MarkerDrops::rowsFormat() };
}

QMimeData *PredefMarksModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        // A selected row arrives as one index per column, so each row is taken once. Indexes from
        // the comment or shortcut column alone yield no data, and so no drag.
        if ((index.column() == 0 || index.column() == 1) && !rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty())
        return nullptr;
    return Markers::MarkerDrops::rowsMimeData(this, rows);
}

QList<int> PredefMarksModel::draggedRows(const QMimeData *data) const
{
    return Markers::MarkerDrops::draggedRows(data, this, m_markers.size());
}

bool PredefMarksModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent)
{
    Q_UNUSED(action)
    Q_UNUSED(row)
    Q_UNUSED(column)
    const QList<int> rows = draggedRows(data);
    if (rows.isEmpty())
        return false;
    // Only the first dragged row is moved, to the place after the row it was dropped on. A drop
    // outside the rows has parent row -1 and puts it first. Dropping a row on itself is accepted
    // without a move.
    if (rows.first() != parent.row())
        return moveRow(rows.first(), parent.row());
    return true;
}

// Puts row from directly after row to, with -1 meaning the top. With A B C D, moving 0 to 2 gives
// position 2 and B C A D; moving 3 to 0 gives position 1 and A D B C.
bool PredefMarksModel::moveRow(int from, int to)
{
    if (from < 0 || from >= m_markers.size() || to < -1 || to >= m_markers.size())
        return false;
    beginRemoveRows(QModelIndex(), from, from);
    const Markers::PredefinedMarker moved = m_markers.takeAt(from);
    endRemoveRows();
    // Taking the row out shifts those behind it up by one, so a target further down is corrected
    // by one before stepping past it.
    const int position = to - (to > from ? 1 : 0) + 1;
    beginInsertRows(QModelIndex(), position, position);
    m_markers.insert(position, moved);
    endInsertRows();
    // The numbers in the first column depend on position, so other rows change their text as well.
    if (!m_markers.isEmpty())
        emit dataChanged(index(0, 0), index(m_markers.size() - 1, 2));
    registerShortcuts();
    qDebug() << "item moved:" << position;
    // Views see a removal and an insertion, not a move, and lose the selection of the row; this
    // signal tells them where it went. It comes after the registration, so listeners find the
    // sandbox up to date.
    emit itemMoved(index(position, 0));
    return true;
}

bool PredefMarksModel::isShortcutAvailable(int row, const QKeySequence &sequence) const
{
    // An empty sequence is refused without a prompt; the other refusals tell the user why.
    if (sequence.isEmpty())
        return false;
    const QString native = sequence.toString(QKeySequence::NativeText);
    QString conflict;
    if (m_sandbox) {
        const ShortCutAction &holder = m_sandbox->findByKeySequence(sequence);
        if (holder.isValid()) {
            const bool predefined =
                holder.key.section(QLatin1Char('/'), 0, 1) == ShortCutsSandbox::predefinedMarkersGroup();
            // Marker records are registered as not editable, so without this test a marker's own
            // keys would be refused as reserved. Conflicts between markers are found in the
            // table's rows below instead.
            if (!predefined) {
                if (!holder.editable) {
                    prompt()(tr("Reserved"), tr("%1 is a reserved shortcut key. It cannot be used").arg(native));
                    return false;
                }
                conflict = holder.title;
            }
        }
    }
    if (conflict.isEmpty()) {
        for (int i = 0; i < m_markers.size(); ++i) {
            // The row being edited is left out, so it may keep the sequence it already has.
            if (i != row && m_markers.at(i).keySequence == sequence) {
                conflict = tr("Predefined marker ") + QString::number(i);
                break;
            }
        }
    }
    if (conflict.isEmpty())
        return true;
    prompt()(tr("In use"), tr("%1 is currently assigned to \"%2\".").arg(native, conflict));
    return false;
}

// Rebuilds the records of all rows, since one change of rows can shift many keys: when row 1 of
// three is removed, the former row 2 becomes marker_1. Passing the group as a whole keeps the
// update from depending on which rows moved.
void PredefMarksModel::registerShortcuts()
{
    if (!m_sandbox)
        return;
    QList<ShortCutAction> records;
    for (int i = 0; i < m_markers.size(); ++i) {
        Markers::PredefinedMarker &marker = m_markers[i];
        ShortCutAction record({ marker.keySequence }, nullptr);
        record.key = Markers::predefinedMarkerKey(i);
        record.title = tr("Predefined marker ") + QString::number(i);
        record.description = marker.comment;
        // Reserved and off the toolbar, as the registry holds them: the shortcuts
        // page shares this sandbox and must neither take a marker's keys for
        // another command nor put a marker on the toolbar. This table sets the
        // rows' keys itself.
        record.editable = false;
        record.toolbarAllowed = false;
        marker.shortcutKey = record.key;
        records.append(record);
    }
    m_sandbox->replaceGroup(ShortCutsSandbox::predefinedMarkersGroup(), records);
}
