#pragma once

// Keeps a test's client off the site services' usual ports: a local site of the
// run command (or a real server) may listen there on the same machine, and a
// test must neither fail to take a port nor reach a server it did not start.
// Each service a test names is dialled at its stand-in's port; every other one
// at a port that refuses every connection.

#include "services/servicekind.h"
#include "support/httpstandin.h"
#include "util/settings.h"

#include <QMap>
#include <QSettings>
#include <QString>

namespace TestSupport {

//! The client's "service-ports/<kind>" values: \a ports by the kind's key
//! ("admin", "metadata", ...), and a refusing port for each other service the
//! client dials over REST or HTTP, and for the broker ("amqp").
inline QMap<QString, quint16> servicePorts(const QMap<QString, quint16> &ports = {})
{
    static const int kinds[] = { ServiceKind::Admin,  ServiceKind::Daemon, ServiceKind::Metadata,
                                 ServiceKind::Search, ServiceKind::Ingest, ServiceKind::FilesHttp,
                                 ServiceKind::AMQP };
    QMap<QString, quint16> all;
    quint16 refusing = 0;
    for (int kind : kinds) {
        const QString key = ServiceKind::toKey(kind);
        if (ports.contains(key)) {
            all.insert(key, ports.value(key));
            continue;
        }
        if (refusing == 0)
            refusing = HttpStandIn::closedPort();
        all.insert(key, refusing);
    }
    return all;
}

//! Writes the ports into the settings file a run of the program reads.
inline void setServicePorts(QSettings &settings, const QMap<QString, quint16> &ports = {})
{
    const QMap<QString, quint16> all = servicePorts(ports);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        settings.setValue(QStringLiteral("service-ports/") + it.key(), it.value());
}

//! Sets the ports in this process's settings.
inline void setServicePorts(const QMap<QString, quint16> &ports = {})
{
    const QMap<QString, quint16> all = servicePorts(ports);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        Settings::instance()->setValue(Settings::Key(QStringLiteral("service-ports/") + it.key()), it.value(),
                                       Settings::LocalStore);
}

} // namespace TestSupport
