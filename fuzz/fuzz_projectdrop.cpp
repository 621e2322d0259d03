// The payloads dragged onto the project tree from other programs: arbitrary
// bytes through each reader (the first byte picks it). What a reader accepts
// must write back and read again to as many records.
// fuzz-sources: projects/projectdroppayload.cpp widgets/mimeidlist.cpp
// fuzz-libs: kelm_media Qt5::Gui
#include "projects/projectdroppayload.h"
#include "widgets/mimeidlist.h"

#include <QMimeData>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 5) {
    case 0: {
        const QString format = QStringLiteral("application/clip.id.list");
        QMimeData dropped, back;
        dropped.setData(format, payload);
        const QList<qint32> ids = idListFromMimeData(&dropped, format);
        setIdListMimeData(&back, format, ids);
        if (idListFromMimeData(&back, format) != ids)
            std::abort();
        break;
    }
    case 1: {
        const QList<quint32> ids = ProjectDropPayload::itemIds(payload);
        if (ProjectDropPayload::itemIds(ProjectDropPayload::writeItemIds(ids)) != ids)
            std::abort();
        break;
    }
    case 2: {
        const QList<DroppedRange> read = ProjectDropPayload::sequenceEntries(payload);
        if (ProjectDropPayload::sequenceEntries(ProjectDropPayload::writeSequenceEntries(read)).size() != read.size())
            std::abort();
        break;
    }
    case 3: {
        const QList<DroppedRange> read = ProjectDropPayload::logEntries(payload);
        if (ProjectDropPayload::logEntries(ProjectDropPayload::writeLogEntries(read)).size() != read.size())
            std::abort();
        break;
    }
    default: {
        DroppedRange mark;
        ProjectDropPayload::clipMark(payload, &mark);
        break;
    }
    }
    return 0;
}
