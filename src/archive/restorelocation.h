#pragma once

#include <QString>

namespace Zuv {

//! Where on a restore target the restored media go: the folder layout the
//! target's structure type expects (an editing system's "Avid MediaFiles/MXF"
//! tree per user and share or per workstation, or a plain "Content/" folder),
//! and the cleaning of a location the user typed.
class RestoreLocation
{
public:
    //! Structure types whose locations follow the editing system's media tree.
    enum StructureType { AvidMXF = 1, Universal = 4, AvidStyle = 5 };

    RestoreLocation(int structureType, const QString &share, const QString &user, const QString &host);

    //! Types whose location choice offers the default media folder.
    bool offersDefault() const;
    //! The full default location; empty for types without one.
    QString defaultLocation() const;
    //! A typed location with its slashes mended and, where the type asks for
    //! it, the media-tree prefix forced in front.
    QString validate(const QString &typed) const;
    //! validate(), with the last folder of a bare media tree filled in.
    QString complete(const QString &typed) const;
    //! The full location of a user location on the target.
    QString addPrefix(const QString &user) const;
    //! The user's part of a stored full location; empty when it has another prefix.
    QString stripPrefix(const QString &full) const;

private:
    QString prefix() const;

    int m_type;
    QString m_share;
    QString m_user;
    QString m_host;
};

} // namespace Zuv
