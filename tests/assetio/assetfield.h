#pragma once

#include "data/customfielddata.h"

//! A template field that extends assets, stored under "field_<id>".
inline Kelm::CustomMetaDataFieldData assetField(int id, const QString &name, int type)
{
    Kelm::CustomMetaDataFieldData field;
    field.setID(id);
    field.setDbKey(QStringLiteral("field_%1").arg(id));
    field.setName(name);
    field.setType(type);
    field.setExtends(Kelm::CustomMetaDataField::Assets);
    return field;
}
