/*
 * Maps the path of a file below the Avid media folder to the form another user needs: the writer's
 * name goes in front of the numbered folder.
 */
#include "clients/json/locationpath.h"

#include "data/filelocationdata.h"

namespace Util {

namespace {
const QString avidMedia = QStringLiteral("Avid MediaFiles/MXF/");
}

LocationPath::LocationPath(const Kelm::LocationData &location)
    : LocationPath(location.mediaSpaceName(), location.username(), location.userpath())
{
}

LocationPath::LocationPath(const QString &mediaSpaceName, const QString &userName, const QString &userPath)
    : m_mediaSpaceName(mediaSpaceName), m_userName(userName.isNull() ? QStringLiteral("") : userName),
      m_userPath(userPath)
{
}

QString LocationPath::pathForUser(const QString &userName) const
{
    // Writer "ann" with "Avid MediaFiles/MXF/1/a.mxf" gives "Avid MediaFiles/MXF/ann_1/a.mxf" to
    // others; paths outside that folder stay unchanged.
    if (m_userName.isEmpty() || m_userName == userName || !m_userPath.startsWith(avidMedia))
        return m_userPath;
    return avidMedia + m_userName + QLatin1Char('_') + m_userPath.mid(avidMedia.size());
}

} // namespace Util
