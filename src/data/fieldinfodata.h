#pragma once

#include "data/systemdata.h"

#include <QHash>
#include <QList>
#include <QMap>

namespace Kelm {

//! A record base that carries messages per field (an error or a warning that a
//! validation attached), sent in JSON under "info" as field key → status → text.
class FieldInfoData : public SystemData
{
public:
    enum Status { Unknown = 0, Error = 1, Warning = 2 };

    //! \a ownField is the derived record's number of the "info" field; the tables
    //! turn its field numbers into JSON keys and back.
    FieldInfoData(int ownField, const QHash<int, QString> &fieldKeys, const QHash<QString, int> &keyFields);

    //! The "info" member alone.
    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

    void setFieldInfo(int field, Status status, const QString &message);
    void clearFieldInfo();
    QList<int> fieldsWithStatus(Status status) const;
    QMap<int, QMap<int, QString>> fieldInfo() const { return m_info; }

    //! The key table read the other way: JSON key to field number.
    static QHash<QString, int> invertKeys(const QHash<int, QString> &fieldKeys);

protected:
    //! Adds "info" to a record's map (unless flag 1 is given and it is unmarked).
    void infoToJSON(QVariantMap &json, int flags) const;
    //! Empties the messages, then reads "info" when present (marking it).
    void infoFromJSON(const QVariantMap &json);

private:
    int m_ownField;
    const QHash<int, QString> *m_fieldKeys;
    const QHash<QString, int> *m_keyFields;
    QMap<int, QMap<int, QString>> m_info;
};

} // namespace Kelm
