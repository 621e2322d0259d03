#include "browser/savedsearchlist.h"

#include "util/settings.h"

#include <QDebug>
#include <QSet>

namespace {

const Settings::Key savedGroup("search/saved");
const QString keyPattern = QStringLiteral("search-%1");

// The matches the criteria editor offers for one field or another.
constexpr int offeredMatches = Search::CONTAINS | Search::EQUAL_TO | Search::BEGINS_WITH | Search::ENDS_WITH
                               | Search::LESS_THAN | Search::GREATER_THAN | Search::IS_NOT_EQUAL_TO
                               | Search::GREATER_THAN_EQUAL_TO | Search::LESS_THAN_EQUAL_TO | Search::CONTAINS_WORD
                               | Search::IS_OLDER_THAN | Search::IS_NEWER_THAN | Search::DOES_NOT_CONTAIN
                               | Search::EARLIER_THAN | Search::EARLIER_THAN_EQUAL_TO | Search::LATER_THAN
                               | Search::LATER_THAN_EQUAL_TO;

//! The sub-key of a full key name ("search/saved/search-3" gives "search-3").
QString subKey(const Settings::Key &key)
{
    const QString name = key.toString();
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool SavedSearchList::isEditable(const Search::Description &description)
{
    if (!description.root.children.isEmpty())
        return false;
    for (const Search::Filter &filter : description.root.filters) {
        const int match = int(filter.match);
        // One offered bit, nothing else.
        if (match == 0 || (match & (match - 1)) != 0 || (match & ~offeredMatches) != 0)
            return false;
    }
    return true;
}

void SavedSearchList::load()
{
    m_entries.clear();
    QSet<QString> seen;
    const QList<Settings::Key> keys = Settings::instance()->keys(savedGroup);
    for (const Settings::Key &key : keys) {
        const QString name = subKey(key);
        qDebug() << " - loading:" << name;
        // A key held by more than one store is listed once per store.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        Entry entry;
        entry.key = name;
        entry.stored = Settings::instance()->value(Settings::Key(savedGroup, Settings::Key(name)));
        // A description that did not read holds its stored bytes and nothing else.
        if (entry.stored.userType() == qMetaTypeId<Search::Description>()
            && !entry.stored.value<Search::Description>().isUnreadable()) {
            entry.description = entry.stored.value<Search::Description>();
            entry.kept = !isEditable(entry.description);
        } else {
            qWarning() << "SavedSearchList::load: saved search" << name << "does not read as a search; kept as stored";
            entry.unreadable = true;
        }
        m_entries.append(entry);
    }
    // In the order they were saved, whatever order the stores list them in.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
        return a.key.mid(keyPattern.size() - 2).toInt() < b.key.mid(keyPattern.size() - 2).toInt();
    });
    m_loaded = true;
}

bool SavedSearchList::save()
{
    if (!m_loaded) {
        qWarning() << "SavedSearchList::save: the saved searches were never loaded; nothing written";
        return false;
    }
    Settings *settings = Settings::instance();
    QSet<QString> leftOver;
    for (const Settings::Key &key : settings->keys(savedGroup))
        leftOver.insert(subKey(key));
    // An unreadable value keeps its key; the others take the free numbers in order.
    QSet<QString> reserved;
    for (const Entry &entry : qAsConst(m_entries)) {
        if (entry.unreadable)
            reserved.insert(entry.key);
    }
    leftOver.subtract(reserved);
    int next = 0;
    for (Entry &entry : m_entries) {
        if (entry.unreadable)
            continue;
        QString name;
        do {
            name = keyPattern.arg(next++);
        } while (reserved.contains(name));
        leftOver.remove(name);
        qDebug() << " - saving:" << name;
        const QVariant value = entry.kept ? entry.stored : QVariant::fromValue(entry.description);
        settings->setValue(Settings::Key(savedGroup, Settings::Key(name)), value);
        entry.key = name;
    }
    for (const QString &name : qAsConst(leftOver)) {
        qDebug() << " - removing:" << name;
        settings->remove(Settings::Key(savedGroup, Settings::Key(name)));
    }
    return true;
}

void SavedSearchList::append(const Search::Description &description)
{
    Entry entry;
    entry.description = description;
    m_entries.append(entry);
}

void SavedSearchList::replace(int index, const Search::Description &description)
{
    if (index < 0 || index >= m_entries.size())
        return;
    Entry &entry = m_entries[index];
    entry.description = description;
    entry.kept = false;
    if (entry.unreadable) {
        // The user wrote a new search over it: the old value may now go.
        entry.unreadable = false;
        entry.key.clear();
    }
}

void SavedSearchList::removeAt(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}
