#include "util/publicdocuments.h"

namespace Util {

QString configFilePath(const QString &folder, const QString &file)
{
    return publicDocumentsFolder() + QStringLiteral("Quillmere/") + folder + QLatin1Char('/') + file;
}

} // namespace Util
