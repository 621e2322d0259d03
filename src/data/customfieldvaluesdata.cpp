/*
 * Turns the allowed values of a custom field into JSON and back, and compares them. A list writes
 * itself by calling toJSON on its entries with the same flags, and reads itself by building one
 * entry per item. With ModifiedOnly, the change marks decide which keys are written; otherwise
 * non-empty members are written too.
 */
#include "data/customfieldvaluesdata.h"

#include "data/resourcelocation.h"

namespace Kelm {

bool CustomMetaDataFieldValuesDataValue::operator==(const CustomMetaDataFieldValuesDataValue &other) const
{
    return m_id == other.m_id && m_value == other.m_value && m_thumbnail == other.m_thumbnail;
}

QVariant CustomMetaDataFieldValuesDataValue::toJSON(int flags) const
{
    const bool modifiedOnly = flags & ModifiedOnly;
    QVariantMap json;
    // -1 means no id yet, so the key is left out; under ModifiedOnly the id is still written, as
    // it tells which entry the changes belong to.
    if (m_id != -1)
        json.insert(QStringLiteral("value_id"), m_id);
    // A changed member is written even when empty, which is how clearing a text gets across. An
    // unchanged "Red" is written in full mode but skipped under ModifiedOnly.
    if ((!m_value.isEmpty() && !modifiedOnly) || isFieldModified(ValueField))
        json.insert(QStringLiteral("value"), m_value);
    if ((!m_thumbnail.isEmpty() && !modifiedOnly) || isFieldModified(ThumbnailField)) {
        json.insert(QStringLiteral("thumbnail"), m_thumbnail);
        // A cleared thumbnail sends just its empty name, since there is no image to build a path
        // for.
        if (!m_thumbnail.isEmpty())
            json.insert(QStringLiteral("thumbnail_path"),
                        ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
    }
    return json;
}

bool CustomMetaDataFieldValuesDataValue::fromJSON(const QVariant &body)
{
    QVariantMap json;
    // A refused body returns before anything is assigned, so the object keeps its old content.
    if (!bodyToMap(body, json, "CustomMetaDataFieldValuesDataValue"))
        return false;
    m_id = intFromJSON(json, QStringLiteral("value_id"));
    m_value.clear();
    m_thumbnail.clear();
    // The JSON carries no picture, so the old one is dropped rather than left beside a new
    // thumbnail name.
    m_thumbnailImage = QImage();
    readField(json, QStringLiteral("value"), m_value, ValueField);
    readField(json, QStringLiteral("thumbnail"), m_thumbnail, ThumbnailField);
    return true;
}

// ---------------------------------------------------------------------------

void CustomMetaDataFieldValuesData::clear()
{
    // With -1 here, toJSON writes no "values_id" for a cleared list.
    m_id = -1;
    m_name.clear();
    m_values.clear();
}

bool CustomMetaDataFieldValuesData::operator==(const CustomMetaDataFieldValuesData &other) const
{
    // The order of the entries matters: the same values in another order compare as different.
    return m_id == other.m_id && m_values == other.m_values && m_name == other.m_name;
}

QVariant CustomMetaDataFieldValuesData::toJSON(int flags) const
{
    const bool modifiedOnly = flags & ModifiedOnly;
    QVariantMap json;
    if (m_id != -1)
        json.insert(QStringLiteral("values_id"), m_id);
    if ((!m_name.isEmpty() && !modifiedOnly) || isFieldModified(NameField))
        json.insert(QStringLiteral("name"), m_name);
    if ((!m_values.isEmpty() && !modifiedOnly) || isFieldModified(ValuesField)) {
        QVariantList values;
        // Once the list is written, it has an item for every entry. Under ModifiedOnly an
        // unchanged entry with id 7 shrinks to its "value_id" of 7, but keeps its place.
        for (const auto &value : m_values)
            values.append(value.toJSON(flags));
        json.insert(QStringLiteral("values"), values);
    }
    return json;
}

bool CustomMetaDataFieldValuesData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "CustomMetaDataFieldValuesData"))
        return false;
    m_id = intFromJSON(json, QStringLiteral("values_id"));
    m_name.clear();
    m_values.clear();
    readField(json, QStringLiteral("name"), m_name, NameField);
    const auto it = json.constFind(QStringLiteral("values"));
    // The presence of the key counts, not its content: an empty "values" list marks the field as
    // modified, while a missing key leaves the list empty without that mark.
    if (it != json.constEnd()) {
        const QVariantList items = it->toList();
        for (const QVariant &item : items) {
            CustomMetaDataFieldValuesDataValue value;
            // An item that cannot be read is skipped, so the list may end up shorter than the one
            // in the JSON.
            if (value.fromJSON(item))
                m_values.append(value);
        }
        markModified(ValuesField);
    }
    return true;
}

} // namespace Kelm
