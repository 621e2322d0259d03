/*
 * Holds the definitions of custom metadata fields and the boxes that show them, as value objects
 * which can be written to and read from JSON. A field names its group by id and carries its own
 * row and column; fieldsByGroup takes flat lists of fields and groups and returns a list of
 * groups. The field list and cell of a group have no setters, so only members of the class can
 * fill them. Field setters for descriptive data go through setField with a Field number, while the
 * setters of a group assign directly.
 */
#pragma once

#include "data/customfieldvaluesdata.h"
#include "data/systemdata.h"

#include <QList>

namespace Kelm {

namespace CustomMetaDataField {
enum Extends { Assets = 0, Logs = 1, Markers = 2 };
enum CustomUI { Normal = 0, Icons = 1, Buttons = 2 };
enum Attributes { Editable = 0, ReadOnly = 1, WriteOnce = 2 };

Extends stringToExtends(const QString &text);
// Takes a plain int, as the other two ToString functions do, so a number outside the enumeration
// can reach it without a cast.
QString extendsToString(int extends);
CustomUI stringToCustomUI(const QString &text);
QString customUIToString(int ui);
Attributes stringToAttributes(const QString &text);
QString attributesToString(int attributes);
} // namespace CustomMetaDataField

//! The definition of one custom metadata field.
class CustomMetaDataFieldData : public SystemData
{
public:
    // These numbers are what the setters hand to setField to say which member changed. Each must
    // stay unique: with a shared number, a change to one member could not be told from a change to
    // the other.
    enum Field { DbKeyField = 1, NameField = 2, TypeField = 3, ExtendsField = 4, UIField = 5,
                 MultiSelectField = 6, RequiredField = 7, GroupIDField = 8, GroupRowField = 9,
                 GroupColumnField = 10, GroupShowLabelField = 11, AllowedValuesField = 12,
                 AttributesField = 13 };

    int id() const { return m_id; }
    // Both the default -1 and 0 count as having no id; 1 is the lowest that passes.
    bool hasID() const { return m_id > 0; }
    QUuid uuid() const { return m_uuid; }
    QString dbKey() const { return m_dbKey; }
    QString name() const { return m_name; }
    int type() const { return m_type; }
    CustomMetaDataField::Extends extends() const { return m_extends; }
    CustomMetaDataField::CustomUI ui() const { return m_ui; }
    CustomMetaDataField::Attributes attributes() const { return m_attributes; }
    bool multiSelect() const { return m_multiSelect; }
    bool requiredField() const { return m_requiredField; }
    int customMetadataGroupID() const { return m_groupID; }
    int groupRow() const { return m_groupRow; }
    int groupColumn() const { return m_groupColumn; }
    bool groupShowLabel() const { return m_groupShowLabel; }
    // Returns a copy, so editing the result leaves this field as it was. Pass the edited copy to
    // setAllowedValues to make it count.
    CustomMetaDataFieldValuesData allowedValues() const { return m_allowedValues; }
    int configurationID() const { return m_configurationID; }

    // This setter and the next three assign directly and name no Field number, unlike the ones
    // that follow them.
    void setID(int id) { m_id = id; }
    void setUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setDbKey(const QString &key) { m_dbKey = key; }
    void setConfigurationID(int id) { m_configurationID = id; }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setType(int type) { setField(m_type, type, TypeField); }
    void setExtends(CustomMetaDataField::Extends e) { setField(m_extends, e, ExtendsField); }
    void setUI(CustomMetaDataField::CustomUI ui) { setField(m_ui, ui, UIField); }
    void setAttributes(CustomMetaDataField::Attributes a) { setField(m_attributes, a, AttributesField); }
    void setMultiSelect(bool multi) { setField(m_multiSelect, multi, MultiSelectField); }
    void setRequiredField(bool required) { setField(m_requiredField, required, RequiredField); }
    void setCustomMetadataGroupID(int id) { setField(m_groupID, id, GroupIDField); }
    void setGroupRow(int row) { setField(m_groupRow, row, GroupRowField); }
    void setGroupColumn(int column) { setField(m_groupColumn, column, GroupColumnField); }
    void setGroupShowLabel(bool show) { setField(m_groupShowLabel, show, GroupShowLabelField); }
    void setAllowedValues(const CustomMetaDataFieldValuesData &values) { setField(m_allowedValues, values, AllowedValuesField); }

    // Works on the caller's variant in place, so keep a copy if the original value still matters.
    // Being static, it knows no field and needs the type passed in.
    static bool convertValue(QVariant &value, int type);
    bool hasValue(const QVariant &value) const;
    QString toSimpleString(const QVariant &value) const;
    // As an ordering test for sorting it has to be strict: two fields at the same position must
    // give false both ways round, or std::sort and its relatives have undefined behaviour.
    static bool lessByPosition(const CustomMetaDataFieldData &a, const CustomMetaDataFieldData &b);
    static void sortByPosition(QList<CustomMetaDataFieldData> &fields);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_id = -1;
    QUuid m_uuid;
    QString m_dbKey;
    QString m_name;
    int m_type = 0;
    // The default is Logs, not the zero enumerator Assets, so a field whose target was never set
    // reports Logs.
    CustomMetaDataField::Extends m_extends = CustomMetaDataField::Logs;
    CustomMetaDataField::CustomUI m_ui = CustomMetaDataField::Normal;
    CustomMetaDataField::Attributes m_attributes = CustomMetaDataField::Editable;
    bool m_multiSelect = true;
    bool m_requiredField = false;
    // Starting at -1 keeps a field without a place distinct from one at row 0, column 0.
    int m_groupID = -1;
    int m_groupRow = -1;
    int m_groupColumn = -1;
    bool m_groupShowLabel = true;
    CustomMetaDataFieldValuesData m_allowedValues;
    int m_configurationID = -1;
};

//! A named box of fields on the grid of the custom-field panel.
class CustomMetaDataUIGroupData : public SystemData
{
public:
    struct Cell {
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
        // The spans count as well as the position: a 1x1 cell at row 0, column 0 differs from a
        // 1x2 cell at the same place.
        bool operator==(const Cell &o) const
        {
            return row == o.row && column == o.column && rowSpan == o.rowSpan && columnSpan == o.columnSpan;
        }
    };

    int id() const { return m_id; }
    QString name() const { return m_name; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    int rowSpan() const { return m_rowSpan; }
    int columnSpan() const { return m_columnSpan; }
    QList<CustomMetaDataFieldData> fields() const { return m_fields; }
    // Kept apart from row() and column(): after setRow(2) this still returns the cell it held
    // before.
    Cell cell() const { return m_cell; }

    void setID(int id) { m_id = id; }
    void setName(const QString &name) { m_name = name; }
    void setRow(int row) { m_row = row; }
    void setColumn(int column) { m_column = column; }
    void setRowSpan(int span) { m_rowSpan = span; }
    void setColumnSpan(int span) { m_columnSpan = span; }

    // Both inputs are const and the result is a new list, so the caller's groups stay as they
    // were; use the returned ones.
    static QList<CustomMetaDataUIGroupData> fieldsByGroup(const QList<CustomMetaDataFieldData> &fields,
                                                          const QList<CustomMetaDataUIGroupData> &groups);
    // Only reports a cell. The list of placed groups is const, so the caller must add the new
    // group before asking for the next cell.
    static Cell findFreeCell(const QList<CustomMetaDataUIGroupData> &placed, int row, int column);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_id = -1;
    QString m_name;
    int m_row = 0;
    int m_column = 0;
    int m_rowSpan = 1;
    int m_columnSpan = 1;
    QList<CustomMetaDataFieldData> m_fields;
    Cell m_cell;
};

} // namespace Kelm
