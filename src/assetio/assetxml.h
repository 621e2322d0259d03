#pragma once

#include "assetio/cliplogdata.h"
#include "assetio/exportoptions.h"
#include "data/assetdata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>

//! KELM XML of clips, images and files: the writer and the readers of the
//! asset parts (the frame, log-entry block and custom fields are kelmxml.h's).
namespace AssetIO {

QByteArray assetsToXML(const QList<ClipLogData> &clips, const QList<Kelm::ImageEssenceData> &images,
                       const QList<Kelm::FileLocationData> &files, const ExportOptions &options);
void clipToXML(QDomDocument &document, QDomElement &parent, const Kelm::ClipData &clip,
               const QList<Kelm::LogEntryData> &logEntries, const QList<Kelm::OldCaptureMarker> &markers,
               const ExportOptions &options);
void imageToXML(QDomDocument &document, QDomElement &parent, const Kelm::ImageEssenceData &image,
                const ExportOptions &options);
void fileToXML(QDomDocument &document, QDomElement &parent, const Kelm::FileLocationData &file,
               const ExportOptions &options);
void assetHeaderToXML(QDomDocument &document, QDomElement &parent, const Kelm::AssetData &asset,
                      const ExportOptions &options, int statusFlags);
void locationsToXML(QDomDocument &document, QDomElement &parent, const QList<Kelm::LocationData> &locations,
                    const QString &elementName);
void markersXMLBlock(QDomDocument &document, QDomElement &parent, const QList<Kelm::OldCaptureMarker> &markers,
                     const ExportOptions &options);
ExportOptions withoutAssetHeader(const ExportOptions &options);
//! The frames from the period's start to its end, both included (across
//! midnight when the end is earlier), at its rate; null for an invalid period.
Media::Timecode inclusiveDuration(const Media::TimecodePeriod &period);
//! The inclusive duration of the clip's timecode period.
Media::Timecode clipDuration(const Kelm::ClipData &clip);

//! One record per "clip" element. Both "markers" blocks the writer writes come
//! back: the log-entry form as log entries, the timecode form as markers.
QList<ClipLogData> clipsFromXML(const QDomDocument &document);
QList<ClipLogData> clipsFromXMLData(const QByteArray &bytes);
//! Comment and custom values of every "image" (or "file") element.
QList<Kelm::AssetData> imagesFromXML(const QDomDocument &document);
QList<Kelm::AssetData> imagesFromXMLData(const QByteArray &bytes);
QList<Kelm::AssetData> filesFromXML(const QDomDocument &document);
QList<Kelm::AssetData> filesFromXMLData(const QByteArray &bytes);

} // namespace AssetIO
