/*
 * Chooses a structure by walking down from PRIVATE with enterInside(), which keeps each step
 * within the card. Both the AVCHD and the XDCAM folders must exist for a match; files in Clip then
 * tip the choice to XDCAM.
 */
#include "devices/sonyfs5devicetype.h"

#include "devices/cardstructure.h"
#include "devices/xdcamstructure.h"

Structure *SonyFS5DeviceType::match(const QDir &folder) const
{
    QDir dir(folder);
    if (!folder.exists(QStringLiteral("PRIVATE")) || !Structure::enterInside(dir, {QStringLiteral("PRIVATE")}, folder))
        return nullptr;
    // Copied before the next call moves dir down to STREAM, because XDROOT is looked up beside
    // AVCHD.
    QDir xdroot(dir);
    if (!Structure::enterInside(dir, {QStringLiteral("AVCHD"), QStringLiteral("BDMV"), QStringLiteral("STREAM")}, folder))
        return nullptr;
    if (!Structure::enterInside(xdroot, {QStringLiteral("XDROOT")}, folder))
        return nullptr;
    QDir clips(xdroot);
    if (!Structure::enterInside(clips, {QStringLiteral("Clip")}, folder))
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
    // match() can return either structure, so both readers are tried.
    if (Structure *structure = XDCamDeviceType().fromJson(json))
        return structure;
    return CardDeviceType(CardLayouts::avchd).fromJson(json);
}
