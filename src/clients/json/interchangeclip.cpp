#include "clients/json/interchangeclip.h"

#include <QVariantMap>

namespace Kelm {

QVariant InterchangeClip::toJSON() const
{
    return QVariantMap{ { QStringLiteral("file"), file.toJSON() },
                        { QStringLiteral("start"), start.toString(Media::Timecode::FormatWithRate) },
                        { QStringLiteral("in"), in.toString(Media::Timecode::FormatWithRate) },
                        { QStringLiteral("out"), out.toString(Media::Timecode::FormatWithRate) } };
}

} // namespace Kelm
