#include "clients/json/interchangefile.h"

#include <QVariantMap>

namespace Kelm {

QVariant InterchangeFile::toJSON() const
{
    QVariantMap json{ { QStringLiteral("file_id"), fileId } };
    if (!videoFilePath.isEmpty())
        json.insert(QStringLiteral("video_file_path"), videoFilePath);
    if (!audioFilePaths.isEmpty())
        json.insert(QStringLiteral("audio_file_paths"), audioFilePaths);
    return json;
}

} // namespace Kelm
