/*
 * Decodes what is dropped on the markers' tables and encodes dragged rows. rowsMimeData() and
 * draggedRows() are a pair: the layout written by one is checked step by step by the other, which
 * answers with an empty list as soon as something does not fit.
 */
#include "markers/markerdrops.h"

#include <QDataStream>
#include <QMimeData>

#include <algorithm>

namespace Markers {

namespace MarkerDrops {

namespace {

// Names the model a drag came from, so a drop never takes another's rows.
const char *const sourceProperty = "kelm-predefined-source";

} // namespace

QList<QUrl> droppedFiles(const QMimeData *data)
{
    if (!data || data->hasFormat(QStringLiteral("application/clip.mark.in.out"))
        || data->hasFormat(QStringLiteral("application/log.entry.list")) || !data->hasUrls())
        return {};
    return data->urls();
}

QString rowsFormat()
{
    return QStringLiteral("application/internal-index");
}

QMimeData *rowsMimeData(const void *source, const QList<int> &rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(rows.size());
    for (int row : rows)
        stream << qint32(row);
    auto *mime = new QMimeData;
    mime->setData(rowsFormat(), bytes);
    // A dynamic property belongs to this object and not to its bytes, so data arriving from
    // another process lacks it; it then reads as 0, which matches no table's address.
    mime->setProperty(sourceProperty, QVariant::fromValue(quintptr(source)));
    return mime;
}

QList<int> draggedRows(const QMimeData *data, const void *source, int rowCount)
{
    QList<int> rows;
    const QString format = rowsFormat();
    if (!data || !data->hasFormat(format) || data->property(sourceProperty).value<quintptr>() != quintptr(source))
        return rows;
    QDataStream stream(data->data(format));
    qint32 count = 0;
    stream >> count;
    // The count may claim no more rows than this table has.
    if (stream.status() != QDataStream::Ok || count < 1 || count > rowCount)
        return rows;
    // One bad row rejects the whole drop. With rowCount 4, rows 3 and 1 come back as 1 and 3,
    // while rows 3 and 4 give an empty list. A row listed twice stays in twice.
    for (qint32 i = 0; i < count; ++i) {
        qint32 row = -1;
        stream >> row;
        if (stream.status() != QDataStream::Ok || row < 0 || row >= rowCount)
            return {};
        rows.append(row);
    }
    if (!stream.atEnd())
        return {};
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace MarkerDrops

} // namespace Markers
