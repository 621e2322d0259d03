#include "clients/json/mountnames.h"

#include "data/mediaspacedata.h"

namespace Util {

QString mountName(const Kelm::MediaSpaceData &mediaSpace)
{
    const Kelm::CredentialsSet &credentials = mediaSpace.credentials();
    QString user;
    switch (mediaSpace.mountType()) {
    case 1:
        user = credentials.quillmere.username;
        break;
    case 2:
    case 9:
        user = credentials.smb.user;
        break;
    case 4:
        user = credentials.isis.user;
        break;
    case 13:
        user = credentials.objectMatrix.username;
        break;
    case 14:
        user = credentials.xenData.username;
        break;
    case 16:
        user = credentials.archiware.username;
        break;
    case 17:
        user = credentials.azureSMB.username;
        break;
    case 22:
        user = credentials.harmonic.username;
        break;
    case 3:
        user = QStringLiteral("nfs");
        break;
    case 6:
        user = QStringLiteral("awss3");
        break;
    case 11:
        user = QStringLiteral("sdna");
        break;
    case 12:
        user = QStringLiteral("generics3");
        break;
    case 15:
        user = QStringLiteral("blackpearl");
        break;
    case 18:
        user = QStringLiteral("backblaze");
        break;
    case 19:
        user = QStringLiteral("genericsan");
        break;
    default:
        user = QStringLiteral("unknown");
        break;
    }
    return QStringLiteral("%1@%2").arg(user, mediaSpace.name());
}

} // namespace Util
