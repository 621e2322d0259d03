#include "devices/sonyfs5devicetype.h"

#include "devices/cardstructure.h"
#include "devices/xdcamstructure.h"

Structure *SonyFS5DeviceType::match(const QDir &folder) const
{
    QDir dir(folder);
    if (!folder.exists(QStringLiteral("PRIVATE")) || !dir.cd(QStringLiteral("PRIVATE")))
        return nullptr;
    QDir xdroot(dir);
    if (!dir.cd(QStringLiteral("AVCHD")) || !dir.cd(QStringLiteral("BDMV")) || !dir.cd(QStringLiteral("STREAM")))
        return nullptr;
    if (!xdroot.cd(QStringLiteral("XDROOT")))
        return nullptr;
    QDir clips(xdroot);
    if (!clips.cd(QStringLiteral("Clip")))
        return nullptr;
    clips.setNameFilters({QStringLiteral("*.*")});
    clips.setFilter(QDir::Files);
    if (clips.entryList().isEmpty()) {
        qDebug() << "SonyFS5DeviceType - treating as AVCHD";
        return new CardStructure(CardLayouts::avchd, folder);
    }
    qDebug() << "SonyFS5DeviceType - treating as XDCAM";
    return new XDCamStructure(xdroot);
}

Structure *SonyFS5DeviceType::fromJson(const QVariant &json) const
{
    if (Structure *structure = XDCamDeviceType().fromJson(json))
        return structure;
    return CardDeviceType(CardLayouts::avchd).fromJson(json);
}
