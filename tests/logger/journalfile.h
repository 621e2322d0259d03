#pragma once

// The journal file of unsent changes that a run of the start-up keeps for the
// test's user on the stand-in's site, as an earlier run would have left it.

#include "logging/writejournal.h"
#include "util/json.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace StartupTest {

//! The name the run gives the stand-in's site, its admin server at \a adminPort
//! on this host.
inline QString journalSite(quint16 adminPort)
{
    return Logging::WriteJournal::adminSiteName(QStringLiteral("127.0.0.1"), adminPort);
}

//! The name earlier versions gave every site of this host.
inline QString formerJournalSite()
{
    return QStringLiteral("admin:127.0.0.1");
}

//! The file of what a run keeps for \a user on \a site beside the journal, named
//! \a prefix and the hash of both names.
inline QString siteFilePath(const char *prefix, const QString &user, const QString &site)
{
    // The run's journal folder is the one of the program's names.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Logger"));
    const QByteArray hash = QCryptographicHash::hash(site.toUtf8() + '\n' + user.toUtf8(), QCryptographicHash::Sha256)
                                .toHex()
                                .left(24);
    return QDir(Logging::WriteJournal::folder())
        .filePath(QStringLiteral("%1-%2.json").arg(QLatin1String(prefix), QString::fromLatin1(hash)));
}

inline QString journalPath(const QString &user, const QString &site)
{
    return siteFilePath("unsent", user, site);
}

//! The settings the database did not take, kept for \a user's next start on \a site.
inline QString unsavedSettingsPath(const QString &user, const QString &site)
{
    return siteFilePath("unsaved-settings", user, site);
}

//! Writes a journal of \a items for \a site; false when the file cannot be written.
inline bool writeJournal(const QString &user, const QString &site, const QVariantList &items)
{
    const QString path = journalPath(user, site);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QVariantMap root{ { QStringLiteral("format"), 1 },
                            { QStringLiteral("site"), site },
                            { QStringLiteral("user"), user },
                            { QStringLiteral("items"), items } };
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(Util::JSON::toJson(root)) > 0;
}

//! The items of the journal file of \a site; none when there is no file.
inline QVariantList journalItems(const QString &user, const QString &site)
{
    QFile file(journalPath(user, site));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Util::JSON::toVariant(file.readAll()).toMap().value(QStringLiteral("items")).toList();
}

//! The items of \a road.
inline QVariantList itemsOfRoad(const QVariantList &items, const QString &road)
{
    QVariantList found;
    for (const QVariant &item : items) {
        if (item.toMap().value(QStringLiteral("road")).toString() == road)
            found.append(item);
    }
    return found;
}

} // namespace StartupTest
