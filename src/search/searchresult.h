#pragma once

#include "data/clipdata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"
#include "data/projectdata.h"
#include "data/searchsorting.h"
#include "data/sequencedata.h"
#include "media/timecode.h"

#include <QColor>
#include <QList>

namespace Search {

//! One hit of a search, named by the identifiers of what was found.
class Result
{
public:
    Result() = default;
    Result(const Result &) = default;
    Result &operator=(const Result &) = default;
    virtual ~Result();

    virtual bool isValid() const;
    virtual QVariant toJSON() const;
    virtual bool fromJSON(const QVariant &json);

    int clipId = -1;
    int captureId = -1;
    int logEntryId = -1;
    int markerId = -1;
    int sequenceId = -1;
    int projectId = -1;
    int imageId = -1;
    int fileId = -1;
    int projectEntryId = -1;
    int projectClipId = -1;
    int mediaSpaceId = -1;
    int sequenceMarkerId = -1;
};

//! A hit with the records and display values the service sent with it.
class ResultWithData : public Result
{
public:
    QVariant toJSON() const override;
    bool fromJSON(const QVariant &json) override;

    Kelm::SequenceData sequence;
    Kelm::ClipData clip;
    Kelm::ImageEssenceData image;
    Kelm::FileLocationData file;
    Kelm::ProjectEntryData projectEntry;
    QString name;
    QColor color;
    int rating = -1;
    QString comment;
    Media::Timecode in;
    Media::Timecode out;
    QString thumbnail;
};

//! One slice of a cached search.
class ResultPage
{
public:
    bool fromJSON(const QVariant &json);

    QUuid cacheId;
    bool complete = false;
    int total = 0;
    int start = 0;
    int range = 0;
    QList<ResultWithData> results;
};

} // namespace Search
