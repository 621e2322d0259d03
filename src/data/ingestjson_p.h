#pragma once

// Reading and writing helpers of the ingest job records' JSON forms.

#include "media/timecode.h"
#include "util/variantnumber.h"

#include <QUuid>
#include <QVariantMap>

#include <limits>

namespace Ingest::json {

inline QString key(const char *name)
{
    return QString::fromLatin1(name);
}

//! A 32-bit number of the map; \a absent when the key is missing, 0 for a value
//! that is no number or does not fit.
inline qint32 int32(const QVariantMap &map, const char *name, qint32 absent)
{
    const auto it = map.constFind(key(name));
    if (it == map.constEnd())
        return absent;
    return qint32(Util::variantToBoundedInteger(*it, std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max(), 0));
}

inline bool readInt(const QVariantMap &map, const char *name, qint32 &out)
{
    if (!map.contains(key(name)))
        return false;
    out = int32(map, name, out);
    return true;
}

inline bool readText(const QVariantMap &map, const char *name, QString &out)
{
    const auto it = map.constFind(key(name));
    if (it == map.constEnd())
        return false;
    out = it->toString();
    return true;
}

inline bool readBool(const QVariantMap &map, const char *name, bool &out)
{
    const auto it = map.constFind(key(name));
    if (it == map.constEnd())
        return false;
    out = it->toBool();
    return true;
}

inline QUuid uuid(const QVariantMap &map, const char *name)
{
    return QUuid(map.value(key(name)).toString());
}

//! Reads a timecode that carries its own rate, when the key is present.
inline bool readTimecode(const QVariantMap &map, const char *name, Media::Timecode &out)
{
    const auto it = map.constFind(key(name));
    if (it == map.constEnd())
        return false;
    out = Media::Timecode::fromString(it->toString(), Media::Timecode::FormatWithRate, Media::FrameRate());
    return true;
}

//! Writes a timecode with its rate, when the rate is valid.
inline void writeTimecode(QVariantMap &map, const char *name, const Media::Timecode &timecode)
{
    if (timecode.frameRate().isValid())
        map.insert(key(name), timecode.toString(Media::Timecode::FormatWithRate));
}

inline void writeUuid(QVariantMap &map, const char *name, const QUuid &value)
{
    if (!value.isNull())
        map.insert(key(name), value.toString(QUuid::WithoutBraces));
}

} // namespace Ingest::json
