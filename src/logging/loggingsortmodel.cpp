/*
 * Reorders the log entries without hiding any. The time columns are compared through one period
 * that setSequences() builds from the sequences; until that period is valid, lessThan() leaves the
 * order to QSortFilterProxyModel. Once sorted, resetSortIndices() carries the view order back into
 * the entries.
 */
#include "logging/loggingsortmodel.h"

#include "logging/loggingmodel.h"

#include <QDebug>

namespace Logging {

LoggingSortModel::LoggingSortModel(QObject *parent) : QSortFilterProxyModel(parent)
{
}

LoggingSortModel::~LoggingSortModel() = default;

// Null and invalid sequences are skipped, and a union that comes out invalid leaves the period
// collected so far. With no usable sequence the period goes back to its default state.
void LoggingSortModel::setSequences(const Kelm::SequencePtrList &sequences)
{
    Media::TimecodePeriod unified;
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (!sequence || !sequence->isValid())
            continue;
        const Media::TimecodePeriod period(sequence->startTimecode(), sequence->endTimecode());
        if (unified.isNull()) {
            unified = period;
            continue;
        }
        const Media::TimecodePeriod both = unified.united(period);
        if (both.isValid())
            unified = both;
    }
    m_period = unified;
    qDebug() << "Unified period for sequences:" << m_period.toString();
}

QVariant LoggingSortModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == LoggingModel::NumberColumn
        && (role == Qt::DisplayRole || role == Qt::UserRole)) {
        // Numbers follow the ascending order even when the view is reversed: with 12 rows, the top
        // row shows 001 when ascending and 012 when descending. Three digits are a minimum, so row
        // 1000 shows in full.
        const int number = sortOrder() == Qt::AscendingOrder ? index.row() + 1 : rowCount() - index.row();
        return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant LoggingSortModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// Overwrites the sort index of each entry with its zero-based view row. entryAt() takes source
// indexes, hence mapToSource().
void LoggingSortModel::resetSortIndices()
{
    auto *model = qobject_cast<LoggingModel *>(sourceModel());
    if (!model)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        if (LogListEntry *entry = model->entryAt(mapToSource(index(row, 0))))
            entry->setSortIndex(row);
    }
}

// Every row passes, so rowCount() and the numbers made in data() cover the whole source model.
bool LoggingSortModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_UNUSED(sourceRow);
    Q_UNUSED(sourceParent);
    return true;
}

// Both indexes belong to the source model, so they go to entryAt() unmapped. Returning false for a
// missing index or entry makes the pair count as equal.
bool LoggingSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!left.isValid() || !right.isValid())
        return false;
    auto *model = qobject_cast<LoggingModel *>(sourceModel());
    const int column = sortColumn();
    if (!model || !m_period.isValid() || column >= 10)
        return QSortFilterProxyModel::lessThan(left, right);
    const LogListEntry *a = model->entryAt(left);
    const LogListEntry *b = model->entryAt(right);
    if (!a || !b)
        return false;
    switch (column) {
    // The number and thumbnail columns have no order of their own and sort by in time.
    case LoggingModel::NumberColumn:
    case LoggingModel::ThumbColumn:
    case LoggingModel::InColumn:
        return m_period.compare(a->inTime(), b->inTime());
    case LoggingModel::NameColumn:
        return QString::localeAwareCompare(left.data().toString(), right.data().toString()) < 0;
    case LoggingModel::OutColumn:
        return m_period.compare(a->outTime(), b->outTime());
    case LoggingModel::MarkColumn:
        return m_period.compare(a->markTime(), b->markTime());
    case LoggingModel::CommentColumn:
        // Plain string order, unlike the locale-aware names: "Zoom" comes before "arrival".
        return a->comment() < b->comment();
    case LoggingModel::RatingColumn:
        return a->rating() < b->rating();
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}

} // namespace Logging
