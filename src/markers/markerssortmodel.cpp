/*
 * Orders marker rows by fetching both whole entries from the source model and comparing the one
 * value that the column calls for, with a stored sequence giving times their span.
 */
#include "markers/markerssortmodel.h"

#include "assets/sequence.h"
#include "markers/markersmodel.h"
#include "media/timecodeperiod.h"

namespace Markers {

MarkersSortModel::MarkersSortModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

MarkersSortModel::~MarkersSortModel() = default;

void MarkersSortModel::setSequence(const Kelm::SequencePtr &sequence)
{
    m_sequence = sequence;
}

bool MarkersSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *model = qobject_cast<const MarkersModel *>(sourceModel());
    if (!model || !left.isValid() || !right.isValid())
        return false;
    const MarkerListEntry a = model->entry(left);
    const MarkerListEntry b = model->entry(right);
    switch (left.column()) {
    case MarkersModel::NumberColumn:
    case MarkersModel::TimeColumn: {
        // Without a sequence there is no span, so plain frame counts decide.
        if (!m_sequence)
            return a.time.frames() < b.time.frames();
        const Media::TimecodePeriod span(m_sequence->startTimecode(), m_sequence->endTimecode());
        return span.compare(a.time, b.time);
    }
    case MarkersModel::ColourColumn:
        // Black, white and greys have hue -1 and so come before red at 0.
        return a.colour.hue() < b.colour.hue();
    case MarkersModel::CommentColumn:
        return a.comment < b.comment;
    default:
        // Template columns compare by the base class's rules for their data.
        return QSortFilterProxyModel::lessThan(left, right);
    }
}

} // namespace Markers
