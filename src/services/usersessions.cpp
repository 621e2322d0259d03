#include "services/usersessions.h"

#include "data/userdata.h"

#include <QVariantMap>

namespace {

UserSessions::Session sessionOf(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    UserSessions::Session session;
    session.app = Kelm::internalNameToMap(map.value(QStringLiteral("app")).toString());
    session.host = QHostAddress(map.value(QStringLiteral("host")).toString());
    return session;
}

} // namespace

bool UserSessions::fromVariant(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    username = map.value(QStringLiteral("username")).toString();
    reason = map.value(QStringLiteral("reason")).toString();
    sessions.clear();
    const QVariant list = map.value(QStringLiteral("sessions"));
    if (list.type() == QVariant::List) {
        for (const QVariant &element : list.toList())
            sessions << sessionOf(element);
    } else {
        sessions << sessionOf(list);
    }
    return true;
}

QVariant UserSessions::toVariant() const
{
    QVariantMap map;
    if (!username.isEmpty())
        map.insert(QStringLiteral("username"), username);
    QVariantList list;
    for (const Session &session : sessions)
        list << QVariantMap{ { QStringLiteral("app"), Kelm::appToInternalName(session.app) },
                             { QStringLiteral("host"), session.host.toString() } };
    map.insert(QStringLiteral("sessions"), list);
    if (!reason.isEmpty())
        map.insert(QStringLiteral("reason"), reason);
    return map;
}
