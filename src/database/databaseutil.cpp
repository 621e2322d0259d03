/*
 * Runs SQL text with positional values on the calling thread's connection and turns the outcome
 * into plain C++ values. The statement helpers all end up in run(), which lets checkQuery() log
 * suspicious input and then executes the statement whatever was found. Success is judged by the
 * query's lastError(). The only state that changes here is an atomic debug flag; the remaining
 * functions are conversions and name checks that touch no database.
 */
#include "database/databaseutil.h"

#include "database/connection.h"
#include "database/secretvalue.h"

#include <QAtomicInt>
#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>

namespace DatabaseUtil {

namespace {

// Atomic because each thread runs statements on its own connection and may read the flag at any
// time. Relaxed order is enough, as the flag guards no other data.
QAtomicInt debugFlag(0);

QSqlQuery run(const QString &statement, const QString &schema, const QVariantList &values, bool *ok)
{
    checkQuery(statement, values);
    QSqlQuery query = Database::Connection::get(schema)->exec(statement, schema, values);
    if (ok)
        *ok = !query.lastError().isValid();
    return query;
}

void warnMultiple(const QString &statement, const QVariantList &values)
{
    if (values.isEmpty())
        qWarning().noquote() << "Multiple results for what should have been a single result query:" << statement;
    else
        qWarning().noquote() << "Multiple results for what should have been a single result query:" << statement
                             << Database::printableValues(values);
}

} // namespace

// Only logs; it has no way to stop the statement. The counts are purely textual, so question marks
// and brackets inside quoted literals count as well.
void checkQuery(const QString &statement, const QVariantList &values)
{
    if (debugFlag.loadRelaxed()) {
        // Up to 1024 characters are printed whole, with the values. A longer statement shows its
        // first 64 and last 24 characters and its length, without the values.
        if (statement.size() < 1025) {
            qDebug().noquote() << "query:" << statement << Database::printableValues(values);
        } else {
            qDebug().noquote() << QStringLiteral("query: \"%1...%2\" length: %3")
                                      .arg(statement.left(64), statement.right(24))
                                      .arg(statement.size());
        }
    }
    const int placeholders = statement.count(QLatin1Char('?'));
    if (placeholders != values.size()) {
        qWarning().noquote() << "DatabaseUtil: placeholder mismatch in:\n" + statement + "\nhave" << placeholders
                             << "and" << values.size() << "values";
    }
    if (statement.count(QLatin1Char('(')) != statement.count(QLatin1Char(')')))
        qWarning().noquote() << "DatabaseUtil: bracket mismatch in:\n" + statement;

    // The lookup helpers answer -1 for "nothing found", so a -1 in a statement can mean that a
    // failed lookup was passed on as an id. Values are unwrapped before the test, because a secret
    // has a type of its own that would hide the number.
    bool invalidIndex = statement.contains(QLatin1String("'-1'"));
    for (const QVariant &value : values) {
        const QVariant plain = Database::bindable(value);
        if ((plain.type() == QVariant::Int || plain.type() == QVariant::LongLong) && plain.toLongLong() == -1)
            invalidIndex = true;
    }
    if (invalidIndex)
        qWarning().noquote() << "DatabaseUtil: invalid index in values:\n" + statement
                             << Database::printableValues(values);
    for (const QVariant &value : values) {
        const QVariant plain = Database::bindable(value);
        if (plain.type() == QVariant::DateTime) {
            const QDateTime dt = plain.toDateTime();
            // The time spec is tested, not the clock value: a local time is reported even where
            // local time equals UTC. A null QDateTime passes, so that NULL can be bound.
            if (!dt.isNull() && dt.timeSpec() != Qt::UTC) {
                qWarning().noquote() << "DatabaseUtil: QDateTime was not in UTC:\n" + statement
                                     << Database::printableValues(values);
            }
        }
    }
}

QSqlQuery executeQuery(const QString &statement, const QString &schema, const QVariantList &values, bool *success)
{
    return run(statement, schema, values, success);
}

// A NULL becomes -1 and keeps its place, so the list has one entry for each row fetched. An empty
// list means either no rows or a failed statement; use executeQuery() where the difference
// matters.
QList<int> selectIntList(const QString &statement, const QString &schema, const QVariantList &values)
{
    bool ok = false;
    QSqlQuery query = run(statement, schema, values, &ok);
    QList<int> result;
    if (!ok)
        return result;
    while (query.next()) {
        const QVariant v = query.value(0);
        result << (v.isNull() ? -1 : v.toInt());
    }
    return result;
}

QString selectSingleResult(const QString &statement, const QString &schema, const QVariantList &values)
{
    bool ok = false;
    QSqlQuery query = run(statement, schema, values, &ok);
    if (!ok)
        return QString();
    // More than one row only causes a warning, and the first row is still the answer. A driver
    // that cannot tell the size reports -1, which passes silently.
    if (query.size() >= 2)
        warnMultiple(statement, values);
    if (!query.next())
        return QString();
    return variantToString(query.value(0));
}

// A failed statement, an empty result and a NULL all give -1, so this suits ids and counts but not
// a column in which -1 is a real value.
int selectSingleInt(const QString &statement, const QString &schema, const QVariantList &values)
{
    bool ok = false;
    QSqlQuery query = run(statement, schema, values, &ok);
    if (!ok)
        return -1;
    if (query.size() >= 2)
        warnMultiple(statement, values);
    if (!query.next())
        return -1;
    const QVariant v = query.value(0);
    return v.isNull() ? -1 : v.toInt();
}

// The caller states how many columns to copy. A count above what the statement selects fills the
// rest of the row with invalid QVariants; a lower one drops the trailing columns.
QList<QVariantList> executeMultiRowSelectQuery(const QString &statement, const QString &schema, int columns,
                                               const QVariantList &values)
{
    bool ok = false;
    QSqlQuery query = run(statement, schema, values, &ok);
    QList<QVariantList> rows;
    if (!ok)
        return rows;
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        rows << row;
    }
    return rows;
}

// All rows are fetched before the first is kept, so a statement that can match many rows should
// limit itself.
QVariantList executeMultiColumnSelectQuery(const QString &statement, const QString &schema, int columns,
                                           const QVariantList &values)
{
    const QList<QVariantList> rows = executeMultiRowSelectQuery(statement, schema, columns, values);
    if (rows.size() > 1)
        qWarning().noquote() << "executeMultiColumnSelectQuery: returned more than 1 row of results" << statement;
    if (rows.isEmpty())
        return QVariantList();
    return rows.first();
}

bool executeUpdate(const QString &statement, const QString &schema, const QVariantList &values)
{
    bool ok = false;
    run(statement, schema, values, &ok);
    return ok;
}

// newId is written only on success, so the caller's initial value survives a failure. When the
// driver has no insert id to report, the invalid QVariant turns into 0, which isValidId() rejects.
bool executeInsert(const QString &statement, const QString &schema, const QVariantList &values, int *newId)
{
    bool ok = false;
    QSqlQuery query = run(statement, schema, values, &ok);
    if (ok && newId)
        *newId = query.lastInsertId().toInt();
    return ok;
}

// Not a bool: both RowsAffected and NoRowAffected are non-zero, so a plain truth test tells only
// that the statement ran. An unknown row count (-1) is answered as NoRowAffected.
int executeDelete(const QString &statement, const QString &schema, const QVariantList &values)
{
    bool ok = false;
    QSqlQuery query = run(statement, schema, values, &ok);
    if (!ok)
        return DeleteFailed;
    return query.numRowsAffected() >= 1 ? RowsAffected : NoRowAffected;
}

void setDebugQueries(bool on)
{
    debugFlag.storeRelaxed(on ? 1 : 0);
}

bool debugQueries()
{
    return debugFlag.loadRelaxed() != 0;
}

bool isValidId(int id)
{
    return id > 0;
}

// Relabels without converting: 12:00 local time becomes 12:00 UTC. It fits values whose clock
// already shows UTC but whose spec does not say so. toUtc() keeps the instant instead, so 12:00 at
// two hours ahead of UTC becomes 10:00.
QDateTime markUtc(const QDateTime &dateTime)
{
    QDateTime copy = dateTime;
    copy.setTimeSpec(Qt::UTC);
    return copy;
}

QDateTime toUtc(const QDateTime &dateTime)
{
    return dateTime.toUTC();
}

// The top byte is forced to 0xff, so any stored alpha is ignored: 0x0000ff00 gives opaque green.
// NULL gives an invalid QColor, which stays distinct from a stored 0, opaque black.
QColor colorFromValue(const QVariant &value)
{
    if (value.isNull())
        return QColor();
    return QColor::fromRgb(static_cast<QRgb>(value.toUInt() | 0xff000000u));
}

QString variantToString(const QVariant &value)
{
    if (value.type() == QVariant::ByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// The match is exact and case-sensitive, and an unknown name gives NoField. Three names share
// CommentField, so a field cannot be mapped back to one name.
Kelm::Field fieldFromName(const QString &name)
{
    static const QHash<QString, Kelm::Field> table = {
        {QStringLiteral("project"), Kelm::ProjectField},
        {QStringLiteral("project_id"), Kelm::ProjectIdField},
        {QStringLiteral("project_folder_id"), Kelm::ProjectFolderIdField},
        {QStringLiteral("tape"), Kelm::TapeField},
        {QStringLiteral("clipname"), Kelm::ClipNameField},
        {QStringLiteral("scene"), Kelm::SceneField},
        {QStringLiteral("take"), Kelm::TakeField},
        {QStringLiteral("keywords"), Kelm::CommentField},
        {QStringLiteral("comments"), Kelm::CommentField},
        {QStringLiteral("comment"), Kelm::CommentField},
        {QStringLiteral("thumbnail"), Kelm::ThumbnailField},
        {QStringLiteral("in"), Kelm::InField},
        {QStringLiteral("out"), Kelm::OutField},
        {QStringLiteral("custom"), Kelm::CustomField},
    };
    Kelm::registerFieldMetaType();
    return table.value(name, Kelm::NoField);
}

bool isSafeIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return pattern.match(name).hasMatch();
}

// Nothing inside the name is escaped, which is why it must have passed isSafeIdentifier() first.
// The quotes let a reserved word such as "in" serve as a column name.
QString quoteIdentifier(const QString &name)
{
    return QLatin1Char('`') + name + QLatin1Char('`');
}

} // namespace DatabaseUtil
