#pragma once

#include "data/logentrydata.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace AssetIO {

//! One coded range of a Sports Code XML file.
struct SportsCodeInstance
{
    int id = 0;
    double start = 0;
    double end = 0;
    QString code;
    //! Label group -> text.
    QMap<QString, QString> labels;
};

//! The "instance" elements of the file; bytes that are not XML give none.
QList<SportsCodeInstance> sportsCodeInstancesFromXML(const QByteArray &bytes);
//! One log entry per instance, its times in seconds turned into timecodes at
//! \a rate (which should be the clip's, so no later step has to guess); an
//! invalid rate gives none.
QList<Kelm::LogEntryData> logEntriesFromSportsCodeInstances(const QList<SportsCodeInstance> &instances,
                                                            const Media::FrameRate &rate);

} // namespace AssetIO
