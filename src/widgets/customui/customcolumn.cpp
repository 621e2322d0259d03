/*
 * Copies a field definition and its often-read properties into a plain struct, indexing the
 * thumbnails by allowed value text.
 */
#include "widgets/customui/customcolumn.h"

CustomColumn::CustomColumn(const Kelm::CustomMetaDataFieldData &d)
    : definition(d)
    , name(d.name())
    , type(d.type())
    , dbKey(d.dbKey())
    , multiSelect(d.multiSelect())
{
    for (const Kelm::CustomMetaDataFieldValuesDataValue &value : d.allowedValues().values())
        thumbnails.insert(value.value(), value.thumbnailImage());
}
