#include "util/publicdocuments.h"

#include <QDir>

namespace Util {

// The machine-wide configuration folder; QUILLMERE_PUBLIC_DOCUMENTS moves it (a test
// or a deployment that keeps the cluster files elsewhere).
QString publicDocumentsFolder()
{
    QString folder = qEnvironmentVariable("QUILLMERE_PUBLIC_DOCUMENTS");
    if (folder.isEmpty())
        folder = QStringLiteral("/etc/quillmere");
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace Util
