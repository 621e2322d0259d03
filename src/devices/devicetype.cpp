#include "devices/devicetype.h"

#include "devices/arrirawstructure.h"
#include "devices/cardstructure.h"
#include "devices/dcfstructure.h"
#include "devices/folderstructure.h"
#include "devices/gfcamstructure.h"
#include "devices/imagesequencestructure.h"
#include "devices/p2structure.h"
#include "devices/sonyfs5devicetype.h"
#include "devices/unknownstructure.h"
#include "devices/xdcamexstructure.h"
#include "devices/xdcamstructure.h"

namespace {

std::atomic<bool> s_optionalFormatsEnabled{true};
bool s_folderDevicesEnabled = false;
thread_local int t_jsonDepth = 0;

enum class Listed { Always, WhenOptional, WhenFolders };

struct RegistryRow
{
    const DeviceType *type;
    Listed listed;
};

//! The card types in the order recognition asks them: earlier types win over
//! later ones whose layouts they contain.
const QVector<RegistryRow> &registry()
{
    static const P2DeviceType p2;
    static const SonyFS5DeviceType sonyFS5;
    static const XDCamEXDeviceType xdcamEX;
    static const XDCamDeviceType xdcam;
    static const DCFDeviceType canon(DCFFamilies::canon);
    static const CardDeviceType canonXF(CardLayouts::canonXF);
    static const GFCAMDeviceType gfcam;
    static const DCFDeviceType goPro(DCFFamilies::goPro);
    static const CardDeviceType jvc(CardLayouts::jvc);
    static const CardDeviceType drift(CardLayouts::drift);
    static const CardDeviceType avchdGroup(CardLayouts::avchdGroup);
    static const CardDeviceType avchd(CardLayouts::avchd);
    static const DCFDeviceType flip(DCFFamilies::flip);
    static const CardDeviceType sonyHVR(CardLayouts::sonyHVR);
    static const CardDeviceType r3d(CardLayouts::r3d);
    static const DCFDeviceType genericDCF(DCFFamilies::generic);
    static const CardDeviceType fieldPak(CardLayouts::ikegamiFieldPak);
    static const ArriRawDeviceType arriRaw;
    static const ImageSequenceDeviceType imageSequence;
    static const FolderDeviceType folder;
    static const UnknownDeviceType unknown;
    static const QVector<RegistryRow> rows = {
        {&p2, Listed::Always},          {&sonyFS5, Listed::Always},
        {&xdcamEX, Listed::Always},     {&xdcam, Listed::Always},
        {&canon, Listed::Always},       {&canonXF, Listed::Always},
        {&gfcam, Listed::Always},       {&goPro, Listed::Always},
        {&jvc, Listed::Always},         {&drift, Listed::Always},
        {&avchdGroup, Listed::Always},  {&avchd, Listed::Always},
        {&flip, Listed::Always},        {&sonyHVR, Listed::Always},
        {&r3d, Listed::Always},         {&genericDCF, Listed::Always},
        {&fieldPak, Listed::Always},    {&arriRaw, Listed::WhenOptional},
        {&imageSequence, Listed::WhenOptional}, {&folder, Listed::WhenFolders},
        {&unknown, Listed::Always},
    };
    return rows;
}

QList<const DeviceType *> typesWith(bool optionalFormats)
{
    QList<const DeviceType *> types;
    for (const RegistryRow &row : registry()) {
        if ((row.listed == Listed::WhenOptional && !optionalFormats)
            || (row.listed == Listed::WhenFolders && !s_folderDevicesEnabled))
            continue;
        types.append(row.type);
    }
    return types;
}

} // namespace

DeviceType::~DeviceType() = default;

QList<const DeviceType *> DeviceType::deviceTypes()
{
    return typesWith(s_optionalFormatsEnabled);
}

StructurePtr DeviceType::structureFor(const QDir &folder)
{
    return structureFor(folder, s_optionalFormatsEnabled);
}

StructurePtr DeviceType::structureFor(const QDir &folder, bool optionalFormats)
{
    StructurePtr chosen;
    for (const DeviceType *type : typesWith(optionalFormats)) {
        const StructurePtr candidate(type->match(folder));
        if (!candidate)
            continue;
        if (!chosen) {
            chosen = candidate;
            continue;
        }
        if (chosen->isValid() || !candidate->isValid())
            continue;
        chosen = candidate;
        break;
    }
    return chosen;
}

StructurePtr DeviceType::structureFromJson(const QVariant &json)
{
    if (t_jsonDepth >= MaxJsonDepth) {
        qWarning() << "DeviceType: stored structure nests too deeply";
        return StructurePtr();
    }
    ++t_jsonDepth;
    StructurePtr result;
    for (const DeviceType *type : deviceTypes()) {
        result = StructurePtr(type->fromJson(json));
        if (result)
            break;
    }
    --t_jsonDepth;
    if (!result)
        qWarning() << "DeviceType: no card type rebuilds the stored structure";
    return result;
}

void DeviceType::setOptionalFormatsEnabled(bool enabled)
{
    s_optionalFormatsEnabled = enabled;
}

bool DeviceType::optionalFormatsEnabled()
{
    return s_optionalFormatsEnabled;
}

bool DeviceType::folderDevicesEnabled()
{
    return s_folderDevicesEnabled;
}
