#pragma once

#include "database/field.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

//! The statement helpers every table accessor runs its SQL through: they check
//! the statement against its values, run it on the calling thread's connection
//! and shape the result. Failures are reported by the result, never thrown.
namespace DatabaseUtil {

void checkQuery(const QString &statement, const QVariantList &values);

QSqlQuery executeQuery(const QString &statement, const QString &schema, const QVariantList &values = {},
                       bool *success = nullptr);
QList<int> selectIntList(const QString &statement, const QString &schema, const QVariantList &values = {});
QString selectSingleResult(const QString &statement, const QString &schema, const QVariantList &values = {});
int selectSingleInt(const QString &statement, const QString &schema, const QVariantList &values = {});
QList<QVariantList> executeMultiRowSelectQuery(const QString &statement, const QString &schema, int columns,
                                               const QVariantList &values = {});
QVariantList executeMultiColumnSelectQuery(const QString &statement, const QString &schema, int columns,
                                           const QVariantList &values = {});
bool executeUpdate(const QString &statement, const QString &schema, const QVariantList &values = {});
bool executeInsert(const QString &statement, const QString &schema, const QVariantList &values = {},
                   int *newId = nullptr);

enum DeleteResult { DeleteFailed = 0, RowsAffected = 1, NoRowAffected = 2 };
//! 0 failed, 1 at least one row affected, 2 none (also for UPDATE statements).
int executeDelete(const QString &statement, const QString &schema, const QVariantList &values = {});

void setDebugQueries(bool on);
bool debugQueries();

bool isValidId(int id);
QDateTime markUtc(const QDateTime &dateTime);
QDateTime toUtc(const QDateTime &dateTime);
QColor colorFromValue(const QVariant &value);
QString variantToString(const QVariant &value);
Kelm::Field fieldFromName(const QString &name);

//! True for a name that may be pasted into a statement as a column or table
//! name: letters, digits and "_", not starting with a digit, at most 64 long.
bool isSafeIdentifier(const QString &name);
//! The name in backquotes, for a name that passed isSafeIdentifier().
QString quoteIdentifier(const QString &name);

} // namespace DatabaseUtil
