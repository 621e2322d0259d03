#include "clients/json/scanjsonclient.h"

#include "clients/json/previewdescription.h"
#include "clients/json/scanprogress.h"
#include "clients/json/scantypes.h"
#include "clients/json/workjobstate.h"
#include "services/mountpoint.h"
#include "services/servicekind.h"
#include "util/json.h"

#include <QDebug>

namespace Scan {

void registerMetaTypes()
{
    qRegisterMetaType<SpaceScanData>("SpaceScanData");
    qRegisterMetaType<AssetScanData>("AssetScanData");
    qRegisterMetaType<ScanMode::Value>("ScanMode");
    qRegisterMetaType<WorkJobState>("WorkJobState");
    qRegisterMetaTypeStreamOperators<WorkJobState>("WorkJobState");
    qRegisterMetaType<ScanType>("ScanType");
    qRegisterMetaTypeStreamOperators<ScanType>("ScanType");
    qRegisterMetaType<ScanRepeat>("ScanRepeat");
    qRegisterMetaTypeStreamOperators<ScanRepeat>("ScanRepeat");
    qRegisterMetaType<ScanProgress>("ScanProgress");
    qRegisterMetaType<SpaceScanProgress>("SpaceScanProgress");
    qRegisterMetaType<PreviewDescription>("PreviewDescription");
    qRegisterMetaTypeStreamOperators<PreviewDescription>("PreviewDescription");
    qRegisterMetaType<Util::MountPoint>("Util::MountPoint");
    qRegisterMetaTypeStreamOperators<Util::MountPoint>("Util::MountPoint");
}

namespace {

// Known from the start of the process, not only once a client has been made:
// a peer's data stream may carry these values before the first scan request.
const int kRegistered = (registerMetaTypes(), 0);

//! The scan id of a reply: a JSON text holding a uuid, with or without braces.
QUuid scanIdOf(const QByteArray &reply, Util::JSONClientLastError &scope)
{
    const QVariant value = Util::JSON::toVariant(reply);
    if (!value.isValid()) {
        Util::JSONClient::logLastError(scope, QStringLiteral("Failed to get scan id from response"));
        return QUuid();
    }
    return QUuid(value.toString());
}

} // namespace

JSONClient::JSONClient(const Util::Credentials &credentials) : Kelm::JSONClient(ServiceKind::Scan, credentials)
{
}

JSONClient::~JSONClient() = default;

QUuid JSONClient::scanMediaSpace(const QStringList &mediaSpaces, int depth, bool createProxies,
                                 bool createEditingProxies, bool alwaysCreate, const QString &startPath,
                                 bool recursive)
{
    qDebug() << "ScanMediaSpace:" << mediaSpaces;
    Util::JSONClientLastError scope(this);
    SpaceScanData scan;
    scan.mediaSpaces = mediaSpaces;
    scan.createProxies = createProxies;
    scan.createEditingProxies = createEditingProxies;
    scan.autoDelete = false;
    scan.scanType = depth == 0 ? ScanMode::Quick : depth == 2 ? ScanMode::Full : ScanMode::Normal;
    scan.startPath = startPath;
    scan.recursive = recursive;
    scan.alwaysCreate = alwaysCreate;
    scan.user = userName();
    QByteArray reply;
    if (!doCreate(QStringLiteral("/mediaspace"), scope, Util::JSON::toJson(scan.toJSON()), reply))
        return QUuid();
    return scanIdOf(reply, scope);
}

QUuid JSONClient::singleAssetScan(const AssetScanData &scan)
{
    qDebug().noquote() << "SingleAssetScan:" << "(" + scan.files.join(QStringLiteral(", ")) + ")";
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doCreate(QStringLiteral("/asset"), scope, Util::JSON::toJson(scan.toJSON()), reply))
        return QUuid();
    return scanIdOf(reply, scope);
}

bool JSONClient::stopScanMediaSpace(const QStringList &mediaSpaces, const QUuid &scanId)
{
    qDebug() << "StopScanMediSpace:" << mediaSpaces;
    Util::JSONClientLastError scope(this);
    SpaceScanData scan;
    scan.mediaSpaces = mediaSpaces;
    scan.id = scanId;
    scan.user = userName();
    QByteArray reply;
    return doPost(QStringLiteral("/mediaspace/stop"), scope, Util::JSON::toJson(scan.toJSON()), reply);
}

} // namespace Scan
