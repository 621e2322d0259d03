/*
 * Fetches JSON over GET and turns it into records whose change marks are cleared, so that a later
 * partial update sends just what the caller has changed since. The templates hand the caller's
 * error scope to doGet, and a failed request yields a default record or an empty list. Their
 * bodies sit in a header because the source files that use them instantiate them for their own
 * record types.
 */
#pragma once

// The reading steps that every resource family of the metadata client shares.

#include "clients/json/metadatajsonclient.h"

namespace Metadata {

template<typename Record>
Record JSONClient::getRecord(const QString &path, Util::JSONClientLastError &scope, const QString &accept)
{
    QByteArray reply;
    if (!doGet(path, scope, reply, accept))
        return Record();
    Record record;
    // A reply that does not parse is logged, yet the record still goes back as fromJSON left it,
    // so creating methods compare its id as well.
    if (record.fromJSON(decode(reply, accept)))
        record.clearModified();
    else
        logLastError(scope, QStringLiteral("Invalid reply"));
    return record;
}

template<typename Record>
Record JSONClient::getRecordById(const QString &collection, Util::JSONClientLastError &scope, int id,
                                 const QString &accept)
{
    if (id < 1)
        return Record();
    return getRecord<Record>(QStringLiteral("%1/%2").arg(collection).arg(id), scope, accept);
}

template<typename Record>
Record JSONClient::readOne(const QString &path, Util::JSONClientLastError &scope, bool clearAlways,
                           const QString &accept)
{
    QByteArray reply;
    if (!doGet(path, scope, reply, accept))
        return Record();
    Record record;
    // Unlike getRecord, this logs nothing for a rejected reply; clearAlways drops the marks even
    // then.
    if (record.fromJSON(decode(reply, accept)) || clearAlways)
        record.clearModified();
    return record;
}

template<typename Record>
QList<Record> JSONClient::readList(const QVariantList &list)
{
    QList<Record> records;
    for (const QVariant &element : list) {
        Record record;
        // Rejected elements are left out: three elements with a bad second one give two records.
        if (!record.fromJSON(element))
            continue;
        record.clearModified();
        records.append(record);
    }
    return records;
}

template<typename Record>
QList<Record> JSONClient::getRecordList(const QString &path, Util::JSONClientLastError &scope, const QString &accept)
{
    QByteArray reply;
    if (!doGet(path, scope, reply, accept))
        return {};
    QVariantList list;
    if (!decodeList(reply, accept, scope, QStringLiteral("the listing"), list))
        return {};
    return readList<Record>(list);
}

//! "%1" of a path filled with a decimal id.
inline QString idPath(const char *pattern, int id)
{
    return QString::fromLatin1(pattern).arg(id);
}

inline QString uuidPath(const char *pattern, const QUuid &uuid)
{
    return QString::fromLatin1(pattern).arg(uuid.toString(QUuid::WithoutBraces));
}

inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace Metadata
