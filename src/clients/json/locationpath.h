#pragma once

#include <QString>

namespace Kelm {
class LocationData;
}

namespace Util {

//! Where a file lies as its location names it: the media space, the user it was
//! written for and its path below the media space.
class LocationPath
{
public:
    LocationPath() = default;
    explicit LocationPath(const Kelm::LocationData &location);
    LocationPath(const QString &mediaSpaceName, const QString &userName, const QString &userPath);

    //! The path as \a userName sees it: Avid media of another user live in that
    //! user's own numbered folders ("Avid MediaFiles/MXF/<user>_<n>").
    QString pathForUser(const QString &userName) const;

    QString mediaSpaceName() const { return m_mediaSpaceName; }
    QString userName() const { return m_userName; }
    QString userPath() const { return m_userPath; }

private:
    QString m_mediaSpaceName;
    QString m_userName;
    QString m_userPath;
};

} // namespace Util
