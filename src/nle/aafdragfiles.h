#pragma once

#include "assets/clip.h"
#include "clients/json/interchangefield.h"
#include "clients/json/interchangemarker.h"
#include "clients/json/interchangeresult.h"

#include <QFileInfo>
#include <QList>
#include <QString>

//! Drag files of multi-file MXF media: the client writes no AAF itself, the
//! metadata server builds it (or keeps it for a media file) and the bytes go
//! into the run's private drag folder, removed at exit with the other drag
//! files. No file is handed out when the server gave nothing.

namespace Aaf {

//! The AAF data stored for a media file, written under the base name; empty
//! when the file has none or it cannot be written.
QString createAafFile(const QString &baseName, int fileId);

} // namespace Aaf

namespace NLE {

//! Adds "Comments", "Take" and "Scene" (each once) and the proxy path.
void addClipInterchangeFields(const Kelm::ClipPtr &clip, const QString &comment,
                              QList<Kelm::InterchangeField> &fields);
//! Writes the bytes of a server answer; logs the server's error when it had none.
QString storeInterchangeResult(const Kelm::InterchangeResult &result, const QString &baseName, const char *emptyText,
                               const char *createdText);
//! A master clip of multi-file MXF, built by the server, else from the data
//! stored for its video file.
QFileInfo createMasterClipAafFile(const Kelm::ClipPtr &clip, const QList<Kelm::InterchangeMarker> &markers,
                                  QList<Kelm::InterchangeField> fields);
//! The angles (sorted by the caller) as one multicam clip built by the server.
QFileInfo createMulticamAafFile(const Kelm::ClipPtrList &clips);

} // namespace NLE
