#include "services/servicekind.h"

#include "util/settings.h"

#include <QDebug>

namespace {

struct KindRow
{
    int kind;
    const char *key;
    QList<const char *> otherKeys;
    const char *displayName;
    quint16 port;
    quint16 rpcPort;
};

// The service-kind table, in value order. Never destroyed: servers that end
// among the static destructors still ask for their ports.
const QList<KindRow> &kindTable()
{
    static const auto *rows = new QList<KindRow>{
        { ServiceKind::Daemon, "daemon", {}, "KELM Daemon", 12124, 0 },
        { ServiceKind::Broadcast, "broadcast", {}, "Broadcast", 0, 0 },
        { ServiceKind::Admin, "admin", {}, "KELM Admin", 12104, 12100 },
        { ServiceKind::Metadata, "metadata", { "api", "database" }, "KELM Metadata", 12154, 0 },
        { ServiceKind::Search, "search", {}, "KELM Search", 12304, 0 },
        { ServiceKind::Ingest, "ingest", {}, "KELM Ingest", 12114, 12110 },
        { ServiceKind::Scan, "scan", {}, "KELM Scan", 12134, 0 },
        { ServiceKind::ScanWorker, "scanworker", {}, "KELM Scan Worker", 12334, 0 },
        { ServiceKind::Transfer, "transfer", {}, "KELM File Transfer", 12194, 0 },
        { ServiceKind::TransferWorker, "transferworker", {}, "KELM File Transfer Worker", 12196, 0 },
        { ServiceKind::IngestMaster, "ingestmaster", {}, "KELM Ingest Master", 12214, 0 },
        { ServiceKind::Sync, "sync", {}, "KELM Sync", 12224, 0 },
        { ServiceKind::RenderMaster, "rendermaster", {}, "KELM Render Master", 12254, 0 },
        { ServiceKind::PMR, "pmr", {}, "KELM PMR", 12264, 0 },
        { ServiceKind::DeviceControl, "devicecontrol", {}, "KELM Device Control", 12284, 0 },
        { ServiceKind::MOS, "mos", {}, "KELM MOS", 0, 0 },
        { ServiceKind::GPI, "gpi", {}, "KELM GPI Service", 12204, 0 },
        { ServiceKind::Automation, "automation", {}, "KELM Automation", 12144, 0 },
        { ServiceKind::ProxyWorker, "proxyworker", {}, "KELM Proxy Worker", 12164, 0 },
        { ServiceKind::Transcode, "transcode", {}, "KELM Transcode", 12184, 12180 },
        { ServiceKind::Streaming, "streaming", {}, "KELM Streaming", 12294, 0 },
        { ServiceKind::Vindler, "vindler", {}, "Vindler", 8005, 0 },
        { ServiceKind::AppAutomation, "app_automation", {}, "KELM Automation App", 8012, 0 },
        { ServiceKind::AppControl, "app_control", {}, "KELM Control App", 8009, 0 },
        { ServiceKind::AppIngest, "app_ingest", {}, "KELM Ingest App", 8008, 0 },
        { ServiceKind::Mount, "mount", {}, "Quillmere Mount", 8100, 0 },
        { ServiceKind::Gateway, "gateway", {}, "Quillmere Gateway", 8006, 0 },
        { ServiceKind::WatchFolder, "watchfolder", {}, "Quillmere Watch Folder", 8110, 0 },
        { ServiceKind::FilesHttp, "files_http", { "proxy_http", "files" }, "KELM File HTTP Server", 12010, 0 },
        { ServiceKind::FilesSmb, "files_smb", { "proxy_smb" }, "KELM File SMB Server", 0, 0 },
        { ServiceKind::MySQL, "mysqld", { "qlm_mysql", "qlm-mysql" }, "Quillmere Database", 3306, 0 },
        { ServiceKind::MySQLRouter, "qlm_mysql_router", { "qlm-mysql-router" }, "Quillmere Database Router", 0, 0 },
        { ServiceKind::AMQP, "amqp", {}, "KELM Message Queue", 5672, 0 },
        { ServiceKind::Zeq, "zeq", { "quillmere" }, "Quillmere Master", 8084, 0 },
        { ServiceKind::Storage, "storage", { "storage_api" }, "Quillmere Storage", 8083, 0 },
        { ServiceKind::Zuv, "zuv", {}, "Zuv Master", 8000, 0 },
        { ServiceKind::SSO, "sso", {}, "Single Sign on Service", 0, 0 },
        { ServiceKind::Auth, "auth", {}, "Quillmere Authentication", 0, 0 },
        { ServiceKind::Tulvo, "tulvo", {}, "Tulvo Ingest", 10000, 0 },
        { ServiceKind::Ostrel, "ostrel", {}, "Tzorn QC", 0, 0 },
        { ServiceKind::Dynamic, "dynamic", {}, "", 0, 0 },
    };
    return *rows;
}

const KindRow *rowOf(int kind)
{
    for (const KindRow &row : kindTable()) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

} // namespace

QString ServiceKind::toKey(int kind)
{
    if (const KindRow *row = rowOf(kind))
        return QString::fromLatin1(row->key);
    qWarning() << "no name for Service" << kind;
    return QStringLiteral("unknown");
}

int ServiceKind::fromKey(const QString &text, bool warn)
{
    for (const KindRow &row : kindTable()) {
        if (text == QLatin1String(row.key))
            return row.kind;
        for (const char *other : row.otherKeys) {
            if (text == QLatin1String(other))
                return row.kind;
        }
    }
    if (warn)
        qWarning() << "no Service for name" << text;
    return None;
}

QString ServiceKind::displayName(int kind)
{
    const KindRow *row = rowOf(kind);
    return row ? QString::fromLatin1(row->displayName) : QString();
}

QString ServiceKind::displayName(const QString &key)
{
    return displayName(fromKey(key, true));
}

quint16 ServiceKind::defaultPort(int kind, int scheme, int interface)
{
    if (kind < Daemon || kind > Tulvo)
        return 0;
    const KindRow *row = rowOf(kind);
    if (!row)
        return 0;
    if (row->rpcPort == 0)
        return row->port;
    switch (interface) {
    case RestInterface:
        return scheme == 1 ? row->port : 0;
    case RpcInterface:
        return row->rpcPort;
    default:
        return 0;
    }
}

quint16 ServiceKind::port(int kind, int scheme, int interface)
{
    const quint16 usual = defaultPort(kind, scheme, interface);
    // Only a port the kind has can be moved; RPC ports have settings of their own.
    if (usual == 0 || (interface == RpcInterface && rowOf(kind)->rpcPort != 0))
        return usual;
    const Settings::Key key(QStringLiteral("service-ports/") + toKey(kind));
    const QVariant stored = Settings::instance()->value(key, QVariant(), Settings::LocalStore);
    if (!stored.isValid() || stored.toString().isEmpty())
        return usual;
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (!ok || value < 1 || value > 65535) {
        qWarning() << "ServiceKind::port:" << key.toString() << "is no port, using" << usual;
        return usual;
    }
    return quint16(value);
}

bool ServiceKind::isServerKind(int kind)
{
    static const QList<int> serverKinds{ Admin, Ingest, Daemon, Scan, ScanWorker, Automation, ProxyWorker,
                                         Transcode, Metadata, Vindler, Transfer, TransferWorker, GPI,
                                         IngestMaster, Sync, AppAutomation, AppIngest, AppControl,
                                         RenderMaster, Streaming, PMR, DeviceControl, MOS };
    return serverKinds.contains(kind);
}

QList<int> ServiceKind::leaderKinds()
{
    return { Zeq, Admin, RenderMaster, Scan, Automation, Transfer, PMR, Sync };
}

QDebug operator<<(QDebug debug, ServiceKind::Kind kind)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << ServiceKind::toKey(kind);
    return debug;
}
