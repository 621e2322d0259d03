/*
 * Defines one allowed value of a custom field and the list that holds such values. Text setters
 * and setValues pass through setField with a Field number, and toJSON later asks for the marks
 * under those numbers. Ids and the picture are assigned directly.
 */
#pragma once

#include "data/systemdata.h"

#include <QImage>
#include <QList>

namespace Kelm {

//! One allowed value of a custom field.
struct CustomMetaDataFieldValuesDataValue : public SystemData
{
    // The numbers need to be unique only within this type; the list class below uses 1 and 2 again
    // for its own members.
    enum Field { ValueField = 1, ThumbnailField = 2 };

    int id() const { return m_id; }
    QString value() const { return m_value; }
    QString thumbnail() const { return m_thumbnail; }
    QImage thumbnailImage() const { return m_thumbnailImage; }

    void setID(int id) { m_id = id; }
    void setValue(const QString &value) { setField(m_value, value, ValueField); }
    void setThumbnail(const QString &name) { setField(m_thumbnail, name, ThumbnailField); }
    // Takes no Field number because toJSON does not write the picture; only the thumbnail's name
    // travels.
    void setThumbnailImage(const QImage &image) { m_thumbnailImage = image; }

    //! Equal when their full JSON forms are (the picture does not count).
    bool operator==(const CustomMetaDataFieldValuesDataValue &other) const;
    bool operator!=(const CustomMetaDataFieldValuesDataValue &other) const { return !(*this == other); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

    // The members are public, so writing to them directly bypasses setField; use the setters when
    // a change should be seen by a ModifiedOnly write.
    int m_id = -1;
    QString m_value;
    QString m_thumbnail;
    QImage m_thumbnailImage;
};

//! The list of values a custom field offers.
class CustomMetaDataFieldValuesData : public SystemData
{
public:
    enum Field { NameField = 1, ValuesField = 2 };

    int id() const { return m_id; }
    QString name() const { return m_name; }
    QList<CustomMetaDataFieldValuesDataValue> values() const { return m_values; }
    // Looks at the entries alone: a list with an id and a name but no values is empty.
    bool isEmpty() const { return m_values.isEmpty(); }

    void setID(int id) { m_id = id; }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    // Replaces the whole list. To change one entry, edit a copy from values() and hand it back
    // here.
    void setValues(const QList<CustomMetaDataFieldValuesDataValue> &values) { setField(m_values, values, ValuesField); }
    void clear();

    bool operator==(const CustomMetaDataFieldValuesData &other) const;
    bool operator!=(const CustomMetaDataFieldValuesData &other) const { return !(*this == other); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_id = -1;
    QString m_name;
    QList<CustomMetaDataFieldValuesDataValue> m_values;
};

} // namespace Kelm
