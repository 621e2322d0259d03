/*
 * Converts between the folder a user types for a restore and the full path on the share.
 * validate() normalises the text and puts it under the media tree, complete() also fills in a
 * missing last folder, and addPrefix() and stripPrefix() add and remove the part in front that the
 * user does not type. The structure type chooses the rules throughout.
 */
#include "archive/restorelocation.h"

#include <QDebug>

namespace Zuv {

namespace {

const QString mediaTree = QStringLiteral("Avid MediaFiles/MXF/");

} // namespace

RestoreLocation::RestoreLocation(int structureType, const QString &share, const QString &user, const QString &host)
    : m_type(structureType), m_share(share), m_user(user), m_host(host)
{
}

bool RestoreLocation::offersDefault() const
{
    return m_type == AvidMXF || m_type == Universal || m_type == AvidStyle;
}

// Equals prefix() followed by what complete() makes of an empty text, for the types that have a
// default; others get an empty string.
QString RestoreLocation::defaultLocation() const
{
    QString location;
    if (m_type == AvidMXF || m_type == Universal)
        location = QStringLiteral("%1_%2/Avid MediaFiles/MXF/1").arg(m_user, m_share);
    else if (m_type == AvidStyle)
        location = QStringLiteral("Content/Avid MediaFiles/MXF/%1.1/").arg(m_host);
    qDebug() << "defaultUserLocationForSpace:" << m_type << m_share;
    qDebug() << "  default location:" << location;
    return location;
}

QString RestoreLocation::validate(const QString &typed) const
{
    QString text = typed;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    // Types without a default keep the text with just its slashes tidied.
    if (offersDefault() && !text.startsWith(mediaTree)) {
        // Characters that already spell the prefix at their own position are
        // taken as a partly typed prefix; everything else is the user's folder.
        QString kept;
        // Compares position by position: "job7" matches nowhere and is appended whole, while the
        // first 16 characters of mediaTree followed by "foo" leave just "foo" to append.
        for (int i = 0; i < text.size(); ++i) {
            if (i < mediaTree.size() && text.at(i) == mediaTree.at(i))
                continue;
            kept += text.at(i);
        }
        text = mediaTree + kept;
    }
    qDebug() << "validateUserLocationForSpace:" << typed << m_type << m_share;
    qDebug() << "  validated users location:" << text;
    return text;
}

QString RestoreLocation::complete(const QString &typed) const
{
    QString text = validate(typed);
    // A path that stops at the tree lacks its numbered folder: "1" is added, or for host "ws" the
    // folder "ws.1/".
    if (text.endsWith(QLatin1String("/MXF/"))) {
        if (m_type == AvidMXF || m_type == Universal)
            text += QLatin1Char('1');
        else if (m_type == AvidStyle)
            text += QStringLiteral("%1.1/").arg(m_host);
    }
    return text;
}

QString RestoreLocation::prefix() const
{
    // Both names are filled in one pass, so a percent sign in the user name is not taken for a
    // marker.
    return m_type == AvidMXF || m_type == Universal ? QStringLiteral("%1_%2/").arg(m_user, m_share)
                                                    : QStringLiteral("Content/");
}

QString RestoreLocation::addPrefix(const QString &user) const
{
    const QString full = prefix() + user;
    qDebug() << "addPrefixForSpace:" << user << m_type << m_share;
    qDebug() << "  full location:" << full;
    return full;
}

QString RestoreLocation::stripPrefix(const QString &full) const
{
    const QString p = prefix();
    // A path that lacks the prefix gives a null string, not the path itself.
    const QString user = full.startsWith(p) ? full.mid(p.size()) : QString();
    qDebug() << "stripPrefixForSpaceType:" << full << m_type << m_share;
    qDebug() << "  user location:" << user;
    return user;
}

} // namespace Zuv
