#pragma once

#include "media/timecode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QVariantMap>

namespace Kelm {
class BaseMarker;
}

namespace Markers {

//! One marker as the panel, model, delegate, timeline and undo commands pass it
//! around. `id` is the marker's local id; `databaseId` its id on the server (-1
//! when none is known). An invalid colour or a null comment means none was given.
class MarkerListEntry
{
public:
    MarkerListEntry() = default;
    explicit MarkerListEntry(int id);
    //! Takes a provisional id from the entries' own counter.
    MarkerListEntry(const Media::Timecode &time, const QString &comment, const QColor &colour);
    explicit MarkerListEntry(const Kelm::BaseMarker &marker);

    QVariantMap customValues() const { return m_customValues; }
    void setCustomValues(const QVariantMap &values) { m_customValues = values; }

    QString name;
    QString comment;
    Media::Timecode time;
    QColor colour;
    QImage thumbnail;
    int databaseId = -1;
    int id = -1;

private:
    QVariantMap m_customValues;
};

using MarkerListEntryList = QList<MarkerListEntry>;

} // namespace Markers

Q_DECLARE_METATYPE(Markers::MarkerListEntry)
Q_DECLARE_METATYPE(Markers::MarkerListEntryList)
