#include "data/storagekind.h"

#include "data/enumtext_p.h"

#include <QDebug>

namespace Kelm {

namespace {

struct KindRow {
    int kind;
    const char *key;
    const char *display;
    std::initializer_list<const char *> aliases; // accepted besides the key
    int capabilities;
    const char *note;
    bool described; // has a descriptor of its own
};

const KindRow kKinds[] = {
    {1, "quillmere", "Quillmere", {"auto", "Quillmere"}, 255, "", true},
    {2, "smb", "SMB", {"cifs", "Windows/SMB Mediaspace", "SMB Mediaspace"}, 251, "", true},
    {3, "nfs", "NFS", {"NFS Mediaspace"}, 251, "", true},
    {4, "isis", "Avid", {"Avid ISIS Mediaspace"}, 251, "", true},
    {5, "local", "Local Directory", {"Local Directory"}, 0, "", false},
    {6, "s3", "Amazon S3", {"Amazon S3 Mediaspace"}, 249, "", true},
    {7, "glacier", "Amazon Glacier", {"Amazon Glacier Mediaspace"}, 8, "", true},
    {8, "flashnet", "Masstech FlashNet", {"SGL FlashNet Mediaspace"}, 152, "FlashNet partial file restore", true},
    {9, "rvx", "Quillmere RVX", {"Quillmere RVX Mediaspace"}, 0, "", false},
    {10, "stornext", "Quantum Stornext", {"Quantum Stornext Mediaspace"}, 0, "", false},
    {11, "storagedna", "StorageDNA", {"StorageDNA Mediaspace"}, 8, "", true},
    {12, "generic_s3", "Generic S3", {"Generic S3 Mediaspace"}, 249, "", true},
    {13, "object_matrix", "Object Matrix", {"Object Matrix Mediaspace"}, 0, "", false},
    {14, "xendata", "XenData", {"XenData Mediaspace"}, 0, "", false},
    {15, "blackpearl", "BlackPearl", {"BlackPearl Mediaspace"}, 136, "", true},
    {16, "archiware", "Archiware", {"Archiware Mediaspace"}, 8, "", true},
    {17, "azure_smb", "Azure Files", {"Azure SMB Mediaspace"}, 251, "", true},
    {18, "backblaze", "BackBlaze", {"BackBlaze Mediaspace"}, 136, "", true},
    {19, "generic_san", "Generic SAN", {"Generic SAN Mediaspace"}, 251, "", true},
    {20, "zuv", "Zuv", {"Zuv"}, 0, "", false},
    {21, "massstore", "Masstech MassStore", {"Masstech MassStore Mediaspace"}, 8, "", true},
    {22, "harmonic", "Harmonic MediaGrid", {"Harmonic MediaGrid Mediaspace"}, 251, "Requires install of OMFS drivers", true},
    {23, "storiqone", "Intellique StorIQ One", {"Intellique StorIQ One Mediaspace"}, 8, "", true},
};

const KindRow *kindRow(int kind)
{
    for (const KindRow &row : kKinds) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

const EnumText kVendors[] = {
    {1, "wasabi"}, {2, "cloudian"}, {3, "isilon"}, {4, "facilis"}, {5, "synology"}, {6, "qnap"},
    {7, "lumaforge"}, {8, "quadrus"}, {9, "elements"}, {17, "object_matrix"}, {22, "backblaze"},
    {26, "huawei"},
};

const EnumText kCapabilities[] = {
    {1, "scan"}, {2, "ingest"}, {4, "ewc"}, {8, "full_copy"}, {16, "partial_copy"}, {32, "upload"},
    {64, "download"}, {128, "delete_file"},
};

} // namespace

QString storageKindToString(int kind)
{
    if (const KindRow *row = kindRow(kind))
        return QLatin1String(row->key);
    qWarning() << "no db name for media space type" << kind;
    return QStringLiteral("unknown");
}

int storageKindFromString(const QString &text)
{
    for (const KindRow &row : kKinds) {
        if (text == QLatin1String(row.key))
            return row.kind;
        for (const char *alias : row.aliases) {
            if (text == QLatin1String(alias))
                return row.kind;
        }
    }
    qWarning() << "Unknown media space type:" << text;
    return UnknownStorage;
}

QString storageVendorToString(int vendor)
{
    if (const char *key = enumToText(kVendors, vendor))
        return QLatin1String(key);
    qWarning() << "no db name for media space vendor" << vendor;
    return QStringLiteral("unknown");
}

int storageVendorFromString(const QString &text)
{
    bool found = false;
    const int vendor = enumFromText(kVendors, text, NoVendor, &found);
    if (!found)
        qWarning() << "no ui name for media space vendor" << text;
    return vendor;
}

QString storageTypeVendorId(int kind, int vendor)
{
    QString id = storageKindToString(kind);
    if (vendor != NoVendor)
        id += QLatin1Char(':') + storageVendorToString(vendor);
    return id;
}

QList<int> listedStorageKinds()
{
    return {1, 2, 3, 4, 6, 7, 8, 11, 12, 16, 17, 18, 20, 21, 23, 22};
}

StorageKindInfo storageKindInfo(int kind)
{
    StorageKindInfo info;
    const KindRow *row = kindRow(kind);
    if (!row || !row->described)
        return info;
    info.kind = kind;
    info.displayText = QString::fromUtf8(row->display);
    info.capabilities = row->capabilities;
    info.note = QString::fromUtf8(row->note);
    info.listed = listedStorageKinds().contains(kind);
    return info;
}

} // namespace Kelm

QString uiStringFromType(int kind, bool withSuffix)
{
    QString text;
    if (const Kelm::KindRow *row = Kelm::kindRow(kind)) {
        text = QString::fromUtf8(row->display);
    } else {
        qWarning() << "uiStringFromType: no ui text for space type" << kind;
        text = QStringLiteral("Unknown");
    }
    if (withSuffix)
        text += QLatin1String(" Mediaspace");
    return text;
}

namespace StorageCapabilities {

QList<int> all()
{
    QList<int> flags;
    for (const Kelm::EnumText &row : Kelm::kCapabilities)
        flags.append(row.value);
    return flags;
}

QString name(int flag)
{
    const char *key = Kelm::enumToText(Kelm::kCapabilities, flag);
    return key ? QString::fromLatin1(key) : QStringLiteral("unknown");
}

QVariant toJSON(int flags)
{
    QVariantMap json;
    for (const Kelm::EnumText &row : Kelm::kCapabilities)
        json.insert(QLatin1String(row.text), (flags & row.value) != 0);
    return json;
}

int fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    if (json.isEmpty()) {
        qWarning() << "StorageCapabilities::fromJSON - invalid JSON";
        return 0;
    }
    int flags = 0;
    for (const Kelm::EnumText &row : Kelm::kCapabilities) {
        if (json.value(QLatin1String(row.text)).toBool())
            flags |= row.value;
    }
    return flags;
}

} // namespace StorageCapabilities
