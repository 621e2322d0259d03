#pragma once

#include "search/filter.h"

#include <QList>

namespace Search {

//! One node of a search's filter tree: its filters, its child nodes and the rule
//! that combines them.
class SearchNode
{
public:
    SearchNode() = default;

    //! A node with children, or with filters and no children.
    bool isValid() const { return !children.isEmpty() || !filters.isEmpty(); }
    bool operator==(const SearchNode &other) const
    {
        return rule == other.rule && filters == other.filters && children == other.children;
    }
    bool operator!=(const SearchNode &other) const { return !(*this == other); }

    //! The node's own filters on \a field, in order (children are not searched).
    QList<Filter> filtersOnField(Field field) const;
    bool hasFilterOnField(Field field) const;

    //! "filters" and "children" when there are some, "combine" always: the body of
    //! every search request.
    QVariant toJSON(int flags = 0) const;

    QList<Filter> filters;
    QList<SearchNode> children;
    Rule rule = MATCH_ALL;
};

QDataStream &operator<<(QDataStream &stream, const SearchNode &node);
//! A node of another format is not read: it keeps what it had, and the stream
//! fails (the bytes after it cannot be placed).
QDataStream &operator>>(QDataStream &stream, SearchNode &node);
QDebug operator<<(QDebug debug, const SearchNode &node);

} // namespace Search

Q_DECLARE_METATYPE(Search::SearchNode)
