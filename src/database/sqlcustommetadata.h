#pragma once

#include "data/customfielddata.h"

#include <QList>
#include <QVariantMap>

namespace SQL::CustomMetaData {

//! The value table and key column of a record kind (0 assets, 1 log entries,
//! 2 markers); false for another kind.
bool tableForKind(int kind, QString *table, QString *keyColumn);

QList<Kelm::CustomMetaDataFieldData> fieldsFor(int kind);
bool hasRow(int kind, const QString &table, const QString &keyColumn, int recordId);
//! 2 the row was there, 1 it was added, 0 failed.
int ensureRow(int kind, const QString &table, const QString &keyColumn, int recordId);
void ensureMarkerRow(int markerId);

//! One entry per field, typed by the field's type; every field's default when
//! the record has no row or the read failed; empty for an invalid id or no fields.
QVariantMap values(int kind, const QString &table, const QString &keyColumn, int recordId,
                   const QList<Kelm::CustomMetaDataFieldData> &fields, bool typedDefaults);
QVariantMap valuesForKind(int kind, const QString &table, const QString &keyColumn, int recordId, bool typedDefaults);
QVariantMap assetValues(int assetId, bool typedDefaults);
QVariantMap assetValues(int assetId, const QList<Kelm::CustomMetaDataFieldData> &fields, bool typedDefaults);
QVariantMap logEntryValues(int logEntryId, const QList<Kelm::CustomMetaDataFieldData> &fields);
QVariantMap valueMap(const QList<Kelm::CustomMetaDataFieldData> &fields, const QVariantList &values,
                     bool typedDefaults);

//! 0 failed, 1 stored, 2 no row changed.
int setMarkerValue(int markerId, const QString &columnKey, const QVariant &value);

} // namespace SQL::CustomMetaData

namespace CustomField {
//! The variant type of the field with that column; 0 when unknown.
int type(const QString &columnKey);
} // namespace CustomField

namespace CustomMetaDataField {
//! Stores one value of a record. The column must be a field defined for the
//! kind and a plain identifier. 0 failed, 1 stored, 2 no row changed.
int setValue(int kind, const QString &table, const QString &keyColumn, int recordId, const QString &columnKey,
             const QVariant &value);
} // namespace CustomMetaDataField
