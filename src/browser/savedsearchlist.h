#pragma once

#include "search/searchdescription.h"

#include <QList>
#include <QVariant>

//! The saved searches of the search page as the settings keep them: one
//! description per key "search/saved/search-%1", in display order.
//!
//! Nothing stored is lost by a round through the page: a value that does not read
//! as a description keeps its key and its stored form, and a description the
//! page's editor cannot show whole (child nodes, a match it does not offer) is
//! written back exactly as it was read until the user replaces it. Saving before
//! a load writes nothing, so a list that never loaded cannot wipe the stored one.
class SavedSearchList
{
public:
    struct Entry
    {
        Search::Description description;
        //! The value as it was read, written back while the entry is kept.
        QVariant stored;
        //! The key it was read from; empty for a new entry.
        QString key;
        //! Did not read as a description: its key and value stay as they are.
        bool unreadable = false;
        //! Read, but more than the editor shows: saved as it was read.
        bool kept = false;
    };

    //! Reads the saved searches; each stored key once, whatever stores hold it.
    void load();
    bool isLoaded() const { return m_loaded; }
    //! Writes the list; false (and nothing written) before a load.
    bool save();

    int count() const { return m_entries.size(); }
    const Entry &at(int index) const { return m_entries.at(index); }
    void append(const Search::Description &description);
    //! The user's edit of an entry: it is no longer kept as read.
    void replace(int index, const Search::Description &description);
    void removeAt(int index);

    //! Whether the editor can show the description whole: root filters only, each
    //! with a match the criteria offer.
    static bool isEditable(const Search::Description &description);

private:
    QList<Entry> m_entries;
    bool m_loaded = false;
};
