#pragma once

#include "data/customfielddata.h"

#include <QImage>
#include <QMap>

//! What a table model keeps of a custom field it shows as a column.
struct CustomColumn
{
    CustomColumn() = default;
    explicit CustomColumn(const Kelm::CustomMetaDataFieldData &definition);

    Kelm::CustomMetaDataFieldData definition;
    QString name;
    qint32 type = 0;
    QString dbKey;
    bool multiSelect = false;
    //! Allowed value text to its thumbnail; a later equal text replaces the image.
    QMap<QString, QImage> thumbnails;
};
