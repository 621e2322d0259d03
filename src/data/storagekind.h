#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace Kelm {

//! The storage a media space or a set of credentials lives on.
enum StorageKind : qint32 {
    UnknownStorage = 0,
    QuillmereStorage = 1,
    SMBStorage = 2,
    NFSStorage = 3,
    ISISStorage = 4,
    LocalStorage = 5,
    S3Storage = 6,
    GlacierStorage = 7,
    FlashNetStorage = 8,
    RVXStorage = 9,
    StorNextStorage = 10,
    StorageDNAStorage = 11,
    GenericS3Storage = 12,
    ObjectMatrixStorage = 13,
    XenDataStorage = 14,
    BlackPearlStorage = 15,
    ArchiwareStorage = 16,
    AzureSMBStorage = 17,
    BackblazeStorage = 18,
    GenericSANStorage = 19,
    ZuvStorage = 20,
    MassStoreStorage = 21,
    HarmonicStorage = 22,
    StorIQOneStorage = 23,
};

//! The maker of an S3-compatible or network storage.
enum StorageVendor : qint32 {
    NoVendor = 0,
    WasabiVendor = 1,
    CloudianVendor = 2,
    IsilonVendor = 3,
    FacilisVendor = 4,
    SynologyVendor = 5,
    QnapVendor = 6,
    LumaForgeVendor = 7,
    QuadrusVendor = 8,
    ElementsVendor = 9,
    ObjectMatrixVendor = 17,
    BackblazeVendor = 22,
    HuaweiVendor = 26,
};

//! What one storage kind offers by default.
struct StorageKindInfo
{
    int kind = 0;
    QString displayText;
    int capabilities = 0;
    QString note;
    bool listed = false;
};

QString storageKindToString(int kind);
int storageKindFromString(const QString &text);
QString storageVendorToString(int vendor);
int storageVendorFromString(const QString &text);
//! The kind's key, followed by ":" and the vendor's key when there is a vendor.
QString storageTypeVendorId(int kind, int vendor);
StorageKindInfo storageKindInfo(int kind);
//! The kinds offered for new media spaces, in the order they are offered.
QList<int> listedStorageKinds();

} // namespace Kelm

//! The display text of a storage kind, optionally followed by " Mediaspace".
QString uiStringFromType(int kind, bool withSuffix);

//! The operations a storage offers, as a flag set.
namespace StorageCapabilities {

enum Capability : qint32 {
    Scan = 1,
    Ingest = 2,
    Ewc = 4,
    FullCopy = 8,
    PartialCopy = 16,
    Upload = 32,
    Download = 64,
    DeleteFile = 128,
};

QList<int> all();
QString name(int flag);
//! A map of every capability key to whether its flag is set.
QVariant toJSON(int flags);
int fromJSON(const QVariant &value);

} // namespace StorageCapabilities
