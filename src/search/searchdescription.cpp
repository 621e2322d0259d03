/*
 * Builds a search from a media space or from typed text, rewrites its tree into the shape that is
 * sent, and stores it in a QDataStream. Quick-search text first loses its tags, which settle the
 * kinds and the sets of fields; the remaining words become child nodes under the root. The two
 * stream operators work as a pair around Description::format and Description::unreadable: reading
 * records the format that came in, or the raw bytes when it fails, and writing consults both so
 * that a stored search can go back as it was. A change to one operator needs its counterpart in
 * the other.
 */
#include "search/searchdescription.h"

#include "data/customconfigurationdata.h"
#include "data/datastreamlist.h"
#include "data/mediaspacedata.h"

#include <QDebug>

namespace Search {

namespace {

// Runs during static initialisation; the constant exists for that side effect alone. The stream
// operators let a QVariant holding a description be saved, and the variant is stored under this
// type name, so renaming it would orphan values already saved.
[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<Description>("Search::Description");
    qRegisterMetaTypeStreamOperators<Description>("Search::Description");
    return 0;
}();

// Written when no older format fits. The reader's case 3 and the initialiser of
// Description::format repeat the number, so a new format has to change all three places.
constexpr qint32 descriptionFormat = 3;

// What a tag switches on: the kinds asked for and the sets of fields searched. The clip and image
// sets lead to the same fields, so "#clip" and "#images" differ in their kinds alone.
struct TagSets
{
    const char *tag;
    qint32 kinds;
    bool clip;
    bool log;
    bool sequence;
    bool image;
};

// In the order the text is searched: a later tag overrides an earlier one. A
// marker search looks in the markers' own texts (the log set: their names,
// descriptions and text fields); with no field at all its words would match
// every marker on the site.
const TagSets kTags[] = {
    { "#marker", SEARCH_MARKERS, false, true, false, false },
    { "#clip", SEARCH_CLIPS, true, false, false, false },
    { "#subclip", SEARCH_LOGS, false, true, false, false },
    { "#sequences", SEARCH_SEQUENCES, false, false, true, false },
    { "#images", SEARCH_IMAGES, false, false, false, true },
};

// Appends to the filters already there, one per text field of the template whose extends() value
// matches. Callers pair 0 with SEARCH_ASSETS and 1 with SEARCH_LOGS; fields of other types are
// skipped, since the quick search has just text to compare.
void addTextFields(QList<Filter> &filters, const Kelm::CustomMetaDataConfigurationData &templ, int extends,
                   Group group, Match match, const QString &text)
{
    for (const Kelm::CustomMetaDataFieldData &field : templ.fields()) {
        if (int(field.extends()) == extends && field.type() == QMetaType::QString)
            filters.append(Filter(SearchField(group, field.dbKey(), QMetaType::QString), match, text));
    }
}

SearchNode normalisedNode(const SearchNode &node)
{
    SearchNode result;
    result.rule = node.rule;
    for (const Filter &filter : node.filters) {
        // Lists pass through whole, such as the QStringList of forMediaSpace(), and so do matches
        // other than equality. An equality with one keyword or none also stays as it is, with its
        // value untrimmed.
        if (filter.match == EQUAL_TO && filter.value.type() == QVariant::String) {
            const ParsedText keywords = parseSearchTextForKeywords(filter.value.toString().trimmed());
            if (keywords.words.size() > 1) {
                SearchNode split;
                split.rule = keywords.rule;
                for (const QString &word : keywords.words) {
                    Filter copy = filter;
                    copy.value = word;
                    split.filters.append(copy);
                }
                result.children.append(split);
                continue;
            }
        }
        result.filters.append(filter);
    }
    // A node of filters and children of its own keeps both: dropping the
    // children would widen the search without telling anyone.
    for (const SearchNode &child : node.children)
        result.children.append(normalisedNode(child));
    // Example: a MATCH_ALL node with the equalities "red blue" and "car" has by now the filter
    // "car" and one child holding "red" and "blue". It ends with two children, one for the filter
    // and one around the split, both MATCH_ALL, so the meaning is kept and no node mixes filters
    // with children.
    if (!result.filters.isEmpty() && !result.children.isEmpty()) {
        SearchNode filtersNode;
        filtersNode.rule = node.rule;
        filtersNode.filters = result.filters;
        SearchNode childrenNode;
        childrenNode.rule = node.rule;
        childrenNode.children = result.children;
        result.filters.clear();
        result.children = { filtersNode, childrenNode };
    }
    return result;
}

} // namespace

Description Description::forMediaSpace(const Kelm::MediaSpaceData &mediaSpace)
{
    Description description;
    description.root.filters.append(
        Filter(MEDIA_SPACES_UUIDS, EQUAL_TO, QStringList{ mediaSpace.uuid().toString(QUuid::WithBraces) }));
    return description;
}

// Example: "#clip red car" loses "#clip", takes SEARCH_CLIPS and the clip set, and gives, for the
// words "red" and "car", two children that each look in the comments, the template's asset texts
// and the seven file fields. The children are joined by the rule parsed from the text. If no words
// are left the root stays empty and isValid() is false.
Description Description::fromQuickSearch(const QString &input, const Kelm::CustomMetaDataConfigurationData &templ)
{
    QString text = input;
    qint32 kinds = SEARCH_ALL_FIELDS;
    bool clip = true, log = true, sequence = true, image = true;
    for (const TagSets &tag : kTags) {
        const QString name = QString::fromLatin1(tag.tag);
        if (!text.contains(name))
            continue;
        // The tag has to go before the text is parsed, or it would be searched for as a word. The
        // later assignments replace those of an earlier tag rather than add to them.
        text.remove(name);
        kinds = tag.kinds;
        clip = tag.clip;
        log = tag.log;
        sequence = tag.sequence;
        image = tag.image;
    }
    const ParsedText parsed = parseSearchText(text);
    qDebug() << "quick search words:" << parsed.words << "rule:" << ruleAsString(parsed.rule);

    Description description;
    description.root.rule = parsed.rule;
    description.kinds = kinds;
    for (const QString &word : parsed.words) {
        SearchNode node;
        node.rule = MATCH_ANY;
        const MatchText match = parseMatchText(word, CONTAINS);
        auto add = [&](Field field) { node.filters.append(Filter(field, match.match, match.text)); };
        if (sequence || clip || image) {
            add(COMMENTS);
            addTextFields(node.filters, templ, 0, SEARCH_ASSETS, match.match, match.text);
        }
        if (sequence) {
            for (Field field : { SEQUENCE_NAME, SEQUENCE_ENTRY_NAME, SEQUENCE_ENTRY_COMMENTS })
                add(field);
        }
        if (clip || image) {
            for (Field field : { FILENAME, DIR, CLIPNAME, PROJECT, TAPE, SCENE, TAKE })
                add(field);
        }
        if (log) {
            add(LOG_COMMENT);
            add(LOG_NAME);
            addTextFields(node.filters, templ, 1, SEARCH_LOGS, match.match, match.text);
        }
        description.root.children.append(node);
    }
    return description;
}

Description Description::normalised(Description description)
{
    description.root = normalisedNode(description.root);
    return description;
}

QDataStream &operator<<(QDataStream &stream, const Description &description)
{
    // Comes first because an unreadable description is otherwise empty: the branches below would
    // write an empty search over the stored one. The kept bytes start with their own format
    // number, so nothing goes in front of them.
    if (description.isUnreadable()) {
        stream.writeRawData(description.unreadable.constData(), description.unreadable.size());
        return stream;
    }
    const SearchNode &root = description.root;
    const bool filtersOnly = root.children.isEmpty();
    // Formats 1 and 2 have no room for children, and format 1 none for a uuid. A search read in
    // format 1 and then given a uuid or a child node therefore moves to format 3.
    if (description.format == 1 && filtersOnly && description.uuid.isNull())
        return stream << qint32(1) << description.name << qint32(root.rule) << root.filters;
    if (description.format == 2 && filtersOnly)
        return stream << qint32(2) << description.name << qint32(root.rule) << root.filters
                      << description.uuid;
    return stream << descriptionFormat << description.name << description.uuid << root;
}

namespace {

// Keeps what is left of a description that did not read, from \a start on.
void keepUnreadable(QDataStream &stream, qint64 start, qint32 format, Description &description)
{
    if (stream.status() == QDataStream::Ok)
        stream.setStatus(QDataStream::ReadCorruptData);
    QIODevice *device = stream.device();
    QByteArray rest;
    if (start >= 0 && device->seek(start))
        rest = device->readAll();
    if (stream.version() == QDataStream::Qt_4_0 && rest.endsWith(')'))
        rest.chop(1);
    qWarning() << "Search::Description: a stored search of format" << format << "did not read;" << rest.size()
               << "bytes kept as stored";
    // The reset also returns the kinds, flags and list to their defaults. With no bytes to keep,
    // as from a sequential device, isUnreadable() stays false.
    description = Description();
    description.unreadable = rest;
}

} // namespace

QDataStream &operator>>(QDataStream &stream, Description &description)
{
    const QIODevice *device = stream.device();
    // Taken before the format number is read, so that keepUnreadable() can go back and keep that
    // number too. -1 stands for a device that cannot seek.
    const qint64 start = device && !device->isSequential() ? device->pos() : -1;
    qint32 format = 0;
    stream >> format;
    switch (format) {
    case 1:
    case 2: {
        QString name;
        qint32 rule = 0;
        QList<Filter> filters;
        stream >> name >> rule;
        Kelm::DataStream::readList(stream, filters, 16, "Search::Description");
        // Format 1 stores no uuid, so the one the target already has is kept.
        QUuid uuid = description.uuid;
        if (format == 2)
            stream >> uuid;
        // The target is still untouched here; leaving the switch leads to keepUnreadable().
        if (stream.status() != QDataStream::Ok)
            break;
        description.name = name;
        description.root = SearchNode();
        description.root.rule = Rule(rule);
        description.root.filters = filters;
        description.uuid = uuid;
        description.format = format;
        // A target that failed to read earlier may still hold old bytes, and the writer would
        // prefer them to the search just read.
        description.unreadable.clear();
        return stream;
    }
    case 3: {
        QString name;
        QUuid uuid;
        SearchNode root;
        stream >> name >> uuid >> root;
        if (stream.status() != QDataStream::Ok)
            break;
        description.name = name;
        description.uuid = uuid;
        description.root = root;
        description.format = format;
        description.unreadable.clear();
        return stream;
    }
    default:
        break;
    }
    keepUnreadable(stream, start, format, description);
    return stream;
}

QDebug operator<<(QDebug debug, const Description &description)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Description:\nname" << description.name << "\nSearch:\n" << description.root;
    return debug;
}

} // namespace Search
