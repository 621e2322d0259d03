#include "clients/json/interchangeangle.h"

#include <QVariantMap>

namespace Kelm {

QVariant InterchangeAngle::toJSON() const
{
    QVariantList fileMaps;
    for (const InterchangeFile &file : files)
        fileMaps.append(file.toJSON());
    return QVariantMap{ { QStringLiteral("files"), fileMaps },
                        { QStringLiteral("angle"), angle },
                        { QStringLiteral("start"), start.toString(Media::Timecode::FormatWithRate) },
                        { QStringLiteral("in"), in.toString(Media::Timecode::FormatWithRate) },
                        { QStringLiteral("out"), out.toString(Media::Timecode::FormatWithRate) } };
}

} // namespace Kelm
