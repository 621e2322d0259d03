#include "services/usersessions.h"

#include "data/userdata.h"

#include <QStringList>
#include <QVariantMap>

namespace {

UserSessions::Session sessionOf(const QVariant &value, int *unknownApps, QString *firstUnknown)
{
    const QVariantMap map = value.toMap();
    UserSessions::Session session;
    const QString app = map.value(QStringLiteral("app")).toString();
    bool known = false;
    session.app = Kelm::internalNameToMap(app, &known);
    if (!known && (*unknownApps)++ == 0)
        *firstUnknown = app;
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
    unread = 0;
    int unknownApps = 0;
    QString firstUnknown;
    const QVariant list = map.value(QStringLiteral("sessions"));
    if (list.type() == QVariant::List) {
        const QVariantList elements = list.toList();
        const int count = qMin(elements.size(), maxSessions);
        unread = elements.size() - count;
        for (int i = 0; i < count; ++i)
            sessions << sessionOf(elements.at(i), &unknownApps, &firstUnknown);
    } else {
        sessions << sessionOf(list, &unknownApps, &firstUnknown);
    }
    // One line for the record, however many of its sessions are odd.
    QStringList faults;
    if (unread > 0)
        faults << QStringLiteral("%1 sessions, only the first %2 are read").arg(sessions.size() + unread).arg(maxSessions);
    if (unknownApps > 0)
        faults << QStringLiteral("%1 of unknown apps, the first: \"%2\"").arg(unknownApps).arg(firstUnknown.left(100));
    if (!faults.isEmpty())
        qWarning().noquote() << "UserSessions::fromVariant:" << faults.join(QStringLiteral("; "));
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
