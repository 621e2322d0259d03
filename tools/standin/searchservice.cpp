/*
 * Answers search requests by testing a filter tree against the stored records, once the caller has
 * been identified. A search first lets the database follow the asset schema, then flattens each
 * record into key and text pairs, runs them through the tree and turns a match into a hit. The
 * hits go to the shared search routes as a list that also supplies the sort keys. The database and
 * the access object are held by reference and must outlive the service.
 */
#include "standin/searchservice.h"

#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "support/httpstandin.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>

#include <memory>

namespace StandIn {

namespace {

using Reply = TestSupport::HttpStandInReply;
using TestSupport::HttpStandIn;

constexpr int maxTreeDepth = 32;

//! The texts of a record a filter looks at: each key with its text value.
void collectTexts(const QVariantMap &map, QVariantMap &texts, int depth = 0)
{
    // Nested maps are flattened into the same key space, down to three levels below the record;
    // deeper ones are left out. Keys are visited in order and the later insert wins: with a
    // capture map holding name A beside a top-level name B, the text for name is B.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.value().type() == QVariant::Map && depth < 3)
            collectTexts(it.value().toMap(), texts, depth + 1);
        else if (it.value().canConvert<QString>() && it.value().type() != QVariant::List)
            texts.insert(it.key(), it.value().toString());
    }
}

//! The values a filter asks for: a list stands for each of its items.
QStringList wantedValues(const QVariant &search)
{
    QStringList values;
    if (search.type() == QVariant::List || search.type() == QVariant::StringList) {
        for (const QVariant &item : search.toList())
            values << item.toString();
    } else {
        // A filter without a search value yields one empty text, which a text filter takes as
        // found in any record; an empty list yields no values, so nothing is found.
        values << search.toString();
    }
    return values;
}

//! Whether the record of \a texts has \a wanted where the filter looks: the
//! named key, else any of its texts.
bool textFound(const QString &fieldName, const QString &wanted, const QVariantMap &texts)
{
    if (wanted.isEmpty())
        return true;
    // A record that has the named key is judged by that text alone; the search through all texts
    // is for records lacking the key.
    if (texts.contains(fieldName))
        return texts.value(fieldName).toString().contains(wanted, Qt::CaseInsensitive);
    for (const QVariant &text : texts) {
        if (text.toString().contains(wanted, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

//! Whether \a wanted names the media space in \a spaces under \a field (its uuid
//! or its name). A record in no media space (a log entry, a marker, a sequence)
//! has none to match.
bool spaceFound(const QString &field, const QString &wanted, const QVariantMap &spaces)
{
    const QString have = spaces.value(field).toString();
    if (have.isEmpty())
        return false;
    // Compared as parsed ids, so letter case and braces do not matter. Text that does not parse
    // gives a null id and matches nothing.
    if (field == QLatin1String("MEDIA_SPACES_UUIDS"))
        return !QUuid(wanted).isNull() && QUuid(wanted) == QUuid(have);
    return have.compare(wanted, Qt::CaseInsensitive) == 0;
}

bool filterMatches(const QVariantMap &filter, const QVariantMap &texts, const QVariantMap &spaces)
{
    const QVariant field = filter.value(QStringLiteral("field"));
    // A field given as plain text yields an empty map here, so it cannot select a media space and
    // is matched as a text key.
    const QVariantMap fieldMap = field.toMap();
    const QString fieldName = field.type() == QVariant::Map ? fieldMap.value(QStringLiteral("name")).toString()
                                                             : field.toString();
    const QString fixedField = fieldMap.value(QStringLiteral("fixed_field")).toString();
    const bool onSpace = fixedField == QLatin1String("MEDIA_SPACES_UUIDS") || fixedField == QLatin1String("MEDIA_SPACES_NAMES");
    const QString match = filter.value(QStringLiteral("match")).toString();
    bool found = false;
    for (const QString &wanted : wantedValues(filter.value(QStringLiteral("search")))) {
        found = onSpace ? spaceFound(fixedField, wanted, spaces) : textFound(fieldName, wanted, texts);
        if (found)
            break;
    }
    // Negation covers the whole value list: "not" with A and B holds only if neither is found. A
    // record outside the media space therefore passes a negated media space filter.
    return match.contains(QLatin1String("not"), Qt::CaseInsensitive) ? !found : found;
}

bool nodeMatches(const QVariantMap &node, const QVariantMap &texts, const QVariantMap &spaces, int depth)
{
    // The root is depth 0, so nodes down to depth 32 are evaluated. A deeper one counts as false:
    // it fails an "and" parent and adds nothing to an "or" parent. The bound keeps a deeply nested
    // tree from exhausting the stack.
    if (depth > maxTreeDepth)
        return false;
    const QString combine = node.value(QStringLiteral("combine")).toString().toLower();
    const bool any = combine == QLatin1String("or") || combine == QLatin1String("any");
    QList<bool> outcomes;
    for (const QVariant &filter : node.value(QStringLiteral("filters")).toList())
        outcomes.append(filterMatches(filter.toMap(), texts, spaces));
    for (const QVariant &child : node.value(QStringLiteral("children")).toList())
        outcomes.append(nodeMatches(child.toMap(), texts, spaces, depth + 1));
    // A node with neither filters nor children restricts nothing, so an empty tree returns all the
    // records searched.
    if (outcomes.isEmpty())
        return true;
    if (any)
        return outcomes.contains(true);
    // Any combine word other than "or" and "any", a missing one included, means that all outcomes
    // must hold.
    return !outcomes.contains(false);
}

// A hit sorts by the text of the record key named by the sort name.
class FoundRecords : public TestSupport::SearchHits
{
public:
    explicit FoundRecords(QVariantList results) : m_results(std::move(results)) {}
    int size() const override { return m_results.size(); }
    QVariantMap hit(int index) const override { return m_results.at(index).toMap(); }
    QVariant sortKey(int index, const QString &by) const override
    {
        // The hit's nested data map is flattened too, so a sort name can be a key of the stored
        // record.
        QVariantMap texts;
        collectTexts(hit(index), texts);
        return texts.value(by);
    }

private:
    QVariantList m_results;
};

} // namespace

// The routes call back through the captured this, so the object must stay where it was built.
SearchService::SearchService(SiteDatabase &database, SiteAccess &access)
    : m_database(database),
      m_access(access),
      m_routes([this](const QVariantMap &tree, QString *) { return std::make_shared<FoundRecords>(search(tree)); })
{
    m_routes.setSetting(QStringLiteral("search/exclude-virtual-subclips"), false);
}

QUuid SearchService::mediaSpaceUuid()
{
    return QUuid(QStringLiteral("{5e1d0000-0000-4000-8000-000000000001}"));
}

QString SearchService::mediaSpaceName()
{
    return QStringLiteral("Demo");
}

void SearchService::addTo(HttpStandIn &server)
{
    // The handler holds this, not a copy, so the service must outlive the server's routes.
    for (const char *method : { "GET", "POST", "PUT", "DELETE" })
        server.addRoute(method, "/*", [this](const TestSupport::HttpStandInRequest &request) { return handle(request); });
}

QVariantList SearchService::search(const QVariantMap &tree)
{
    struct Source
    {
        const char *collection;
        const char *idKey;
        const char *nameKey;
    };
    static const Source sources[] = {
        { "clips", "clip_id", "clip_name" },
        { "log_entries", "log_entry_id", "name" },
        { "sequence_markers", "sequence_marker_id", "name" },
        { "sequences", "sequence_id", "name" },
    };
    // What clients deleted or moved by SQL is not found where it was.
    bool followed = false;
    // Runs before any record is read, so that the clip index and the loop over the sources both
    // see the followed state.
    m_database.followAssetSchema(&followed);
    if (!followed)
        qWarning() << "SearchService::search - the asset schema could not be followed; the records are searched as "
                      "stored";
    // A log entry is found as an entry of its clip, as the client lists it: the hit
    // names the clip and carries the clip's record beside the entry's own values.
    QHash<int, QVariantMap> clipsByCapture;
    for (const QVariantMap &clip : m_database.all(QStringLiteral("clips"))) {
        const QVariantMap capture = clip.value(QStringLiteral("capture")).toMap();
        clipsByCapture.insert(capture.value(QStringLiteral("capture_id")).toInt(), clip);
    }
    const QVariantMap siteSpace{ { QStringLiteral("MEDIA_SPACES_UUIDS"), mediaSpaceUuid().toString() },
                                 { QStringLiteral("MEDIA_SPACES_NAMES"), mediaSpaceName() } };
    QVariantList results;
    for (const Source &source : sources) {
        const bool logEntries = qstrcmp(source.collection, "log_entries") == 0;
        for (const QVariantMap &record : m_database.all(QLatin1String(source.collection))) {
            QVariantMap texts;
            collectTexts(record, texts);
            // The site's clips are its media space's media; nothing else is in a space.
            const QVariantMap spaces = qstrcmp(source.collection, "clips") == 0 ? siteSpace : QVariantMap();
            if (!nodeMatches(tree, texts, spaces, 0))
                continue;
            QVariantMap result;
            result.insert(QLatin1String(source.idKey), record.value(QLatin1String(source.idKey)));
            for (const char *key : { "capture_id", "sequence_id" }) {
                if (record.contains(QLatin1String(key)))
                    result.insert(QLatin1String(key), record.value(QLatin1String(key)));
            }
            const int captureId = record.value(QStringLiteral("capture_id")).toInt();
            const QVariantMap clip = logEntries ? clipsByCapture.value(captureId) : QVariantMap();
            if (!clip.isEmpty()) {
                result.insert(QStringLiteral("clip_id"), clip.value(QStringLiteral("clip_id")));
                result.insert(QStringLiteral("in"), record.value(QStringLiteral("in_time")));
                result.insert(QStringLiteral("out"), record.value(QStringLiteral("out_time")));
            }
            // A log entry whose clip is not found falls back to its own record and goes without
            // the clip's id and the in and out times.
            result.insert(QStringLiteral("data"), clip.isEmpty() ? record : clip);
            // Read from the flattened texts, so a name held in a nested map is found too.
            const QString name = texts.value(QLatin1String(source.nameKey)).toString();
            if (!name.isEmpty())
                result.insert(QStringLiteral("name"), name);
            const QString comment = record.value(QStringLiteral("comment")).toString();
            if (!comment.isEmpty())
                result.insert(QStringLiteral("comment"), comment);
            results.append(result);
        }
    }
    return results;
}

Reply SearchService::handle(const TestSupport::HttpStandInRequest &request)
{
    const int queryAt = request.target.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.target : request.target.left(queryAt);
    // Answered before the caller check, so a client can ask for the server time without signing
    // in.
    if (path == "/ping")
        return HttpStandIn::json(QVariantMap{ { QStringLiteral("server_time"),
                                                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } });
    if (m_access.caller(request).isEmpty())
        return SiteAccess::refused();
    return m_routes.handle(request, "/search");
}

} // namespace StandIn
