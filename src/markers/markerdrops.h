#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

namespace Markers {

//! What the markers' tables take from a drop: files dropped on the markers
//! table, and the rows dragged inside the predefined-markers table.
namespace MarkerDrops {

//! The files a drop on the markers table imports: its URLs, none for data that
//! also carries log entries or a mark (those have receivers of their own).
QList<QUrl> droppedFiles(const QMimeData *data);

//! The format of a drag of predefined-marker rows.
QString rowsFormat();
//! A drag of \a rows out of the table \a source: the count, then each row, as
//! 32-bit integers, with the source named beside them.
QMimeData *rowsMimeData(const void *source, const QList<int> &rows);
//! The rows a drag out of \a source carries, sorted; empty for data of any
//! other source, or whose count or rows do not fit a table of \a rowCount rows.
QList<int> draggedRows(const QMimeData *data, const void *source, int rowCount);

} // namespace MarkerDrops

} // namespace Markers
