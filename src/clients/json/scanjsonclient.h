#pragma once

#include "clients/json/assetscandata.h"
#include "clients/json/kelmjsonclient.h"
#include "clients/json/spacescandata.h"

namespace Scan {

//! The client of the scan service: scans of whole media spaces and of single
//! assets, and stopping a media-space scan.
class JSONClient : public Kelm::JSONClient
{
public:
    explicit JSONClient(const Util::Credentials &credentials);
    ~JSONClient() override;

    //! The scan's id; null on failure. Depth 0 is a quick scan, 2 a full one,
    //! anything else a normal one.
    QUuid scanMediaSpace(const QStringList &mediaSpaces, int depth, bool createProxies, bool createEditingProxies,
                         bool alwaysCreate, const QString &startPath, bool recursive);
    QUuid singleAssetScan(const AssetScanData &scan);
    bool stopScanMediaSpace(const QStringList &mediaSpaces, const QUuid &scanId);
};

//! Registers the scan value types, the preview description and the mount point
//! with Qt's meta-type system (names and stream operators); safe to call again.
void registerMetaTypes();

} // namespace Scan
