// The two drops the markers take: data dropped on the markers table (files to
// import; refused with log entries or a mark on board) and rows dragged inside
// the predefined-markers table. The first byte picks the decoder and its
// options, the rest is the payload. A drop the table takes hands on exactly the
// data's URLs; the rows a drag gives exist, are ordered, and number as many as
// the data claims; data of another source gives none.
// fuzz-libs: kelm_markers Qt5::Widgets
#include "markers/markersmodel.h"
#include "markers/predefmarksmodel.h"

#include <QDataStream>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

const QString internalIndex = QStringLiteral("application/internal-index");

void dropOnTheMarkersTable(uint8_t options, const QByteArray &payload)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), payload);
    if (options & 2)
        data.setData(QStringLiteral("application/log.entry.list"), QByteArray(4, '\0'));
    if (options & 4)
        data.setData(QStringLiteral("application/clip.mark.in.out"), QByteArray(8, '\0'));
    const QList<QUrl> files = Markers::MarkersModel::droppedFiles(&data);
    if (!files.isEmpty() && ((options & 6) || files != data.urls()))
        std::abort();
}

//! A table of \a rows predefined markers, kept for the run (one per size).
PredefMarksModel &tableOf(int rows)
{
    static std::map<int, std::unique_ptr<PredefMarksModel>> tables;
    std::unique_ptr<PredefMarksModel> &table = tables[rows];
    if (!table) {
        table = std::make_unique<PredefMarksModel>();
        QList<Markers::PredefinedMarker> markers;
        for (int i = 0; i < rows; ++i)
            markers.append(Markers::PredefinedMarker());
        table->setMarkers(markers);
    }
    return *table;
}

void dragInsideThePredefinedTable(uint8_t options, const QByteArray &payload)
{
    PredefMarksModel &table = tableOf(1 + (options >> 2) % 48);
    // The table's own drag (its source) or anyone else's data, with the payload.
    std::unique_ptr<QMimeData> data(options & 2 ? table.mimeData({ table.index(0, 0) }) : new QMimeData);
    data->setData(internalIndex, payload);
    const QList<int> rows = table.draggedRows(data.get());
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
        if (rows.at(i) < 0 || rows.at(i) >= table.rowCount() || (i > 0 && rows.at(i) < rows.at(i - 1)))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), int(size - 1));
    if (data[0] & 1)
        dragInsideThePredefinedTable(data[0], payload);
    else
        dropOnTheMarkersTable(data[0], payload);
    return 0;
}
