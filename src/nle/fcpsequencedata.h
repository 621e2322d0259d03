#pragma once

#include "nle/fcpclipdata.h"
#include "nle/fcpmarkerdata.h"

#include <QList>
#include <QString>

struct FCPSequenceData
{
    QString name;
    QList<FCPClipData> clips;
    QList<FCPMarkerData> markers;
    bool premiereStyle = false;
};
