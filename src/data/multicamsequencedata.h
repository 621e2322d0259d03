#pragma once

#include <QString>
#include <QVariant>

namespace Ingest {

//! The project sequence an ingest job fills while it records several cameras,
//! with the camera currently cut in.
class MulticamSequenceData
{
public:
    //! Always true; the camera keys are read only for a sequence id above 0.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;
    bool isValid() const { return projectId >= 1 && !sequenceName.isEmpty(); }

    qint32 projectId = -1;
    qint32 folderId = -1;
    QString sequenceName;
    qint32 sequenceId = -1;
    qint32 currentCamera = 0;
    QString switchTime;
    qint32 entriesAdded = 0;
};

} // namespace Ingest
