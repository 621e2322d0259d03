#pragma once

#include "assetio/cliplogdata.h"
#include "assetio/fcpclipdata.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QStringList>

//! The fixed readers of the clip descriptions of CatDV, EVS and Final Cut Pro 7.
namespace AssetIO {

using NLE::FCP::FCPClipData;
using NLE::FCP::FCPMarkerData;

QList<ClipLogData> catDVClipsFromXMLData(const QByteArray &bytes);
QList<ClipLogData> catDVClipsFromDocument(const QDomDocument &document);
ClipLogData catDVClipFromElement(const QDomElement &clip);
ClipLogData evsClipFromXMLData(const QByteArray &bytes);

QList<FCPClipData> fcpClipsFromXMLData(const QByteArray &bytes);
QList<FCPClipData> fcpClipsFromDocument(const QDomDocument &document);
FCPClipData fcpClipFromElement(const QDomElement &clip);
//! The rate of an FCP "rate" element: ntsc FALSE gives the whole timebase,
//! TRUE the 1001 rate; drop frame is never taken from here but from a
//! timecode's display format.
Media::FrameRate fcpFrameRate(const QDomElement &rate);
void readFCPLoggingInfo(FCPClipData &clip, const QDomElement &element);
void readFCPComments(FCPClipData &clip, const QDomElement &element);
void readFCPMedia(FCPClipData &clip, const QDomElement &media);
void readFCPMarker(FCPClipData &clip, const QDomElement &marker);
ClipLogData clipLogDataFromFCPClip(const FCPClipData &clip);

//! Whether an element (start or end tag) of that local name occurs in the text.
bool xmlHasElement(const QByteArray &bytes, const QString &elementName);
//! The local names of the elements of the text, each once, in the order they
//! first occur (the root's first), read in one pass up to the end or the
//! first XML error. Each pass logs a debug line in "assetio.xmlscan".
QStringList xmlElementNames(const QByteArray &bytes);

} // namespace AssetIO

//! The FCP 7 marker colours as the marker colours of the client; others unchanged.
QColor convertToKelmColor(const QColor &colour);
