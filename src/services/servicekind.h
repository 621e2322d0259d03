#pragma once

#include <QList>
#include <QString>

class QDebug;

//! The family's services, told apart by one int32 number. Each kind has a key text
//! (what hosts announce and what the admin service is asked by), possibly further
//! texts that read as the same kind, a display name and a default port.
class ServiceKind
{
public:
    enum Kind : qint32 {
        None = 0,
        Daemon = 1,
        Broadcast = 2,
        Admin = 3,
        Metadata = 4,
        Search = 5,
        Ingest = 6,
        Scan = 7,
        ScanWorker = 8,
        Transfer = 9,
        TransferWorker = 10,
        IngestMaster = 11,
        Sync = 12,
        RenderMaster = 13,
        PMR = 14,
        DeviceControl = 15,
        MOS = 16,
        GPI = 17,
        Automation = 18,
        ProxyWorker = 19,
        Transcode = 20,
        Streaming = 21,
        Vindler = 23,
        AppAutomation = 24,
        AppControl = 25,
        AppIngest = 26,
        Mount = 28,
        Gateway = 29,
        WatchFolder = 30,
        FilesHttp = 31,
        FilesSmb = 32,
        MySQL = 33,
        MySQLRouter = 34,
        AMQP = 35,
        Zeq = 36,
        Storage = 37,
        Zuv = 38,
        SSO = 39,
        Auth = 40,
        Tulvo = 41,
        Ostrel = 42,
        Dynamic = 43,
    };

    //! Which port defaultPort gives for kinds that have both.
    enum Interface { RestInterface = 0, RpcInterface = 1 };

    //! The key text; "unknown", with a warning, for a number without one.
    static QString toKey(int kind);
    static QString key(int kind) { return toKey(kind); }
    //! The kind whose key or further text equals \a text exactly; 0 when none does
    //! (with a warning when \a warn is set).
    static int fromKey(const QString &text, bool warn = true);
    static int fromName(const QString &text) { return fromKey(text, false); }
    //! Empty for numbers without a display name.
    static QString displayName(int kind);
    static QString displayName(const QString &key);
    //! The REST port (only over HTTPS, scheme 1, for the kinds that also have an RPC
    //! port), or the RPC port; 0 where the kind has none.
    static quint16 defaultPort(int kind, int scheme = 1, int interface = RestInterface);
    //! The port to dial a kind's server on when discovery names no port: the
    //! setting "service-ports/<key>" (a site whose servers were moved off their
    //! usual ports tells its clients so) for a kind's REST or only port, else
    //! defaultPort. A stored value that is no port is warned of and not used.
    static quint16 port(int kind, int scheme = 1, int interface = RestInterface);
    //! The kinds of the family's own servers.
    static bool isServerKind(int kind);
    //! The kinds that elect a leader, in the order the monitors read them.
    static QList<int> leaderKinds();
};

//! Writes the kind's key text.
QDebug operator<<(QDebug debug, ServiceKind::Kind kind);
