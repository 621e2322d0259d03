#pragma once

#include "search/searchresult.h"

#include <QUuid>

namespace Kelm {
class LocationData;
}

namespace Automation {

//! Where in a media space a trigger applies: a file location or a folder.
class ExternalTriggerContext
{
public:
    virtual ~ExternalTriggerContext();

    //! Location id, media space id and folder and path of a file location; the
    //! media space's database id is left as it is.
    void setLocation(const Kelm::LocationData &location);
    void setMediaSpaceUniqueId(const QUuid &id) { mediaSpaceUniqueId = id; }
    bool isEmpty() const;
    QVariant toJSON() const;
    //! Resets the context, then reads the keys that are present.
    void fromJSON(const QVariant &json);

    qint32 locationDatabaseId = -1;
    qint32 mediaSpaceDatabaseId = -1;
    QUuid mediaSpaceUniqueId;
    QString mediaSpaceFolder;
    QString mediaSpacePath;
};

//! The body of a trigger of an external automation template: the chosen asset's
//! ids, or a media space with a context.
class ExternalTriggerRequest : public Search::Result
{
public:
    //! An id above 0, or a media space unique id.
    bool isValid() const override;
    QVariant toJSON() const override;
    bool fromJSON(const QVariant &json) override;

    QUuid mediaSpaceUniqueId;
    ExternalTriggerContext context;
};

} // namespace Automation
