#pragma once

#include "data/property.h"

#include <QList>

namespace Ingest {

//! A configurable property of an ingest source with its current value.
class SourceProperty : public Kelm::Property
{
public:
    QVariant toJSON(int flags = 0) const override;
    //! A map without "value" leaves the value present but invalid.
    bool fromJSON(const QVariant &json) override;

    std::optional<QVariant> value;
};

} // namespace Ingest
