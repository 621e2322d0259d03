#pragma once

#include "data/searchfield.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

class QDebug;

namespace Search {

//! What one criterion searches: a fixed field of the vocabulary or a template's
//! custom field (by database key), with its group and value type, and the
//! attributes a service may describe a field with. Equal when group, fixed field
//! and custom field name are.
class SearchField
{
public:
    SearchField() = default;
    //! With the field's default group and search type.
    explicit SearchField(Field field);
    SearchField(Group group, Field field, int type);
    SearchField(Group group, const QString &customField, int type);

    bool operator==(const SearchField &other) const
    {
        return group == other.group && fixedField == other.fixedField && customField == other.customField;
    }
    bool operator!=(const SearchField &other) const { return !(*this == other); }

    //! Flag 1: the short form ("group", "fixed_field", "custom_field", "type").
    QVariant toJSON(int flags = 0) const;

    //! The group a field's search description takes by default.
    static Group defaultGroup(int field);
    //! The Qt meta type a field's search description takes by default.
    static int defaultType(int field);

    qint32 id = -1;
    QString name;
    QList<Match> matchOptions;
    Group group = SEARCH_NONE;
    Field fixedField = NO_FIELD;
    QString customField;
    qint32 type = 0;
    bool readOnly = true;
    QVariantList allowedValues;
};

//! Group, fixed field and custom field name; reading sets only those three.
QDataStream &operator<<(QDataStream &stream, const SearchField &field);
QDataStream &operator>>(QDataStream &stream, SearchField &field);
QDebug operator<<(QDebug debug, const SearchField &field);

} // namespace Search

Q_DECLARE_METATYPE(Search::SearchField)
