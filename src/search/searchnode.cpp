/*
 * Reads, writes and prints the tree of filters that makes up a search. Reading and writing recurse
 * in step: format, rule, filters, then children, both lists behind their counts. A read gathers a
 * node in locals and hands it over at the end, and a failure further down stops the levels above
 * it, so the caller gets a whole tree or keeps the node it had. The JSON output recurses the same
 * way and passes its flags down.
 */
#include "search/searchnode.h"

#include "data/datastreamlist.h"
#include "util/variantstream.h"

#include <QDebug>

namespace Search {

namespace {

[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<SearchNode>("Search::SearchNode");
    qRegisterMetaTypeStreamOperators<SearchNode>("Search::SearchNode");
    return 0;
}();

// Compared for equality when reading, so raising it makes nodes already stored unreadable unless
// readNode() learns to take both numbers.
constexpr qint32 nodeFormat = 1;
// The least a streamed filter or node takes: group, field, string, match / format,
// rule and two counts.
constexpr int minItemSize = 16;

bool readNode(QDataStream &stream, SearchNode &node);

// Fills a list of its own and assigns it after the last item, so a failure halfway leaves the
// caller's list as it was. The status is checked after each item as well, which ends the loop at
// the first short read instead of running on to the count.
template<typename T, typename Read>
bool readList(QDataStream &stream, QList<T> &list, Read read)
{
    qint32 count = 0;
    if (!Kelm::DataStream::readCount(stream, count, minItemSize, "SearchNode"))
        return false;
    QList<T> items;
    for (qint32 i = 0; i < count; ++i) {
        T item;
        if (!read(item) || stream.status() != QDataStream::Ok)
            return false;
        items.append(item);
    }
    list = items;
    return true;
}

bool readNode(QDataStream &stream, SearchNode &node)
{
    // Trees come from settings and peers, and a filter's value may hold a tree
    // again: the nesting counts with that of the variants around it.
    const Util::StreamNesting nesting;
    if (nesting.tooDeep()) {
        qWarning() << "SearchNode: nested deeper than" << Util::StreamNesting::maxDepth << "; refused";
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    qint32 format = 0;
    stream >> format;
    // The bytes of a node of another format cannot be told from what follows it:
    // reading on would take them for the next filter or node.
    if (format != nodeFormat) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    qint32 rule = 0;
    stream >> rule;
    QList<Filter> filters;
    QList<SearchNode> children;
    // Filters come before children, as they were written; the || skips the children once the
    // filters have failed, because the position in the stream is then unknown.
    if (!readList(stream, filters, [&](Filter &filter) {
            stream >> filter;
            return stream.status() == QDataStream::Ok;
        })
        || !readList(stream, children, [&](SearchNode &child) { return readNode(stream, child); }))
        return false;
    // Nothing can fail from here on, so the node changes as a whole.
    node.rule = Rule(rule);
    node.filters = filters;
    node.children = children;
    return true;
}

} // namespace

QList<Filter> SearchNode::filtersOnField(Field field) const
{
    QList<Filter> found;
    for (const Filter &filter : filters) {
        if (filter.field.fixedField == field)
            found.append(filter);
    }
    return found;
}

bool SearchNode::hasFilterOnField(Field field) const
{
    return !filtersOnField(field).isEmpty();
}

QVariant SearchNode::toJSON(int flags) const
{
    QVariantMap json;
    if (!filters.isEmpty()) {
        QVariantList list;
        for (const Filter &filter : filters)
            list.append(filter.toJSON(flags));
        json.insert(QStringLiteral("filters"), list);
    }
    if (!children.isEmpty()) {
        QVariantList list;
        for (const SearchNode &child : children)
            list.append(child.toJSON(flags));
        json.insert(QStringLiteral("children"), list);
    }
    json.insert(QStringLiteral("combine"), ruleAsString(rule));
    return json;
}

QDataStream &operator<<(QDataStream &stream, const SearchNode &node)
{
    // An empty node takes 16 bytes: four for the format, four for the rule and four for each of
    // the two zero counts. minItemSize relies on this, so a shorter layout must lower it.
    stream << nodeFormat << qint32(node.rule) << quint32(node.filters.size());
    for (const Filter &filter : node.filters)
        stream << filter;
    stream << quint32(node.children.size());
    for (const SearchNode &child : node.children)
        stream << child;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, SearchNode &node)
{
    readNode(stream, node);
    return stream;
}

QDebug operator<<(QDebug debug, const SearchNode &node)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Node:  " << ruleAsString(node.rule) << "OF:\n\n";
    if (node.children.isEmpty()) {
        for (const Filter &filter : node.filters)
            debug << "    " << filter << "\n";
    } else {
        for (const SearchNode &child : node.children)
            debug << "  " << child << "\n";
    }
    return debug;
}

} // namespace Search
