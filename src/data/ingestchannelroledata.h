#pragma once

#include "data/ingestenums.h"
#include "data/ingestjobfiledata.h"
#include "data/ingestjoboutputdata.h"
#include "media/timecode.h"

#include <QList>
#include <QUuid>

namespace Ingest {

enum ChannelRole : qint32 { RoleNotSet = 0, SdiIngest = 1, FileIngest = 2, Playout = 3 };

//! One source of a channel in a role (live SDI ingest, file ingest, playout),
//! with its timecode source, router input, sequence and capture outputs.
class ChannelRoleData
{
public:
    ChannelRoleData() = default;
    //! A live SDI ingest role of that source.
    ChannelRoleData(const QUuid &sourceId, const QString &sourceName, TimecodeSource timecodeSource,
                    qint32 routerInput);

    void clear() { *this = ChannelRoleData(); }
    //! Resets the role, then reads the map; always true.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    bool isFileIngest() const { return role == FileIngest; }
    QUuid sourceId() const { return sourceUuid; }
    void addOutput(const JobOutputData &output) { outputs.append(output); }
    void setRouterInput(qint32 input) { routerInput = input; }

    QUuid sourceUuid;
    QString sourceName;
    TimecodeSource timecodeSource = NoTimecodeSource;
    QList<JobFileData> sourceClips;
    Media::Timecode sequenceStartTimecode;
    qint32 sequenceId = -1;
    QString deviceName;
    qint32 routerInput = -1;
    QList<JobOutputData> outputs;
    qint32 role = RoleNotSet;
    bool hasBlackDuration = false;
    Media::Timecode blackDuration;
};

} // namespace Ingest
