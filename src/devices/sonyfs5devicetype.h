#pragma once

#include "devices/devicetype.h"

//! Sony FS5 cards carry an AVCHD tree and an XDCAM tree under "PRIVATE"; the
//! one holding clips decides the structure.
class SonyFS5DeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override;
};
