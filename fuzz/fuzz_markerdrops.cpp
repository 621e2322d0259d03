// The two drops the markers take: data dropped on the markers table (files to
// import; refused with log entries or a mark on board) and rows dragged inside
// the predefined-markers table. The first byte picks the decoder and its
// options, the rest is the payload. A drop the table takes hands on exactly the
// data's URLs; the rows a drag gives exist, are ordered, and number as many as
// the data claims; data of another source gives none.
// fuzz-sources: markers/markerdrops.cpp
#include "markers/markerdrops.h"

#include <QDataStream>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void dropOnTheMarkersTable(uint8_t options, const QByteArray &payload)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), payload);
    if (options & 2)
        data.setData(QStringLiteral("application/log.entry.list"), QByteArray(4, '\0'));
    if (options & 4)
        data.setData(QStringLiteral("application/clip.mark.in.out"), QByteArray(8, '\0'));
    const QList<QUrl> files = Markers::MarkerDrops::droppedFiles(&data);
    if (!files.isEmpty() && ((options & 6) || files != data.urls()))
        std::abort();
}

//! The predefined-markers table of \a rows rows a drag names as its source:
//! one per size, each at an address of its own.
const void *tableOf(int rows)
{
    static const char tables[48] = {};
    return &tables[rows - 1];
}

void dragInsideThePredefinedTable(uint8_t options, const QByteArray &payload)
{
    const int rowCount = 1 + (options >> 2) % 48;
    const void *table = tableOf(rowCount);
    // The table's own drag (its source) or anyone else's data, with the payload.
    std::unique_ptr<QMimeData> data(options & 2 ? Markers::MarkerDrops::rowsMimeData(table, { 0 }) : new QMimeData);
    data->setData(Markers::MarkerDrops::rowsFormat(), payload);
    const QList<int> rows = Markers::MarkerDrops::draggedRows(data.get(), table, rowCount);
    if (rows.isEmpty())
        return;
    if (!(options & 2))
        std::abort();
    QDataStream stream(payload);
    qint32 count = 0;
    stream >> count;
    if (count != rows.size())
        std::abort();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) < 0 || rows.at(i) >= rowCount || (i > 0 && rows.at(i) < rows.at(i - 1)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] & 1)
        dragInsideThePredefinedTable(data[0], payload);
    else
        dropOnTheMarkersTable(data[0], payload);
    return 0;
}
