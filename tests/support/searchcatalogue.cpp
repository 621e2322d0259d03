#include "support/searchcatalogue.h"

#include "support/searchroutes.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <vector>

namespace TestSupport {

namespace {

enum FieldId {
    Custom,
    ClipName,
    FileName,
    Dir,
    LogName,
    LogComment,
    SequenceName,
    SequenceEntryName,
    SequenceEntryComments,
    Comments,
    Tape,
    Project,
    Scene,
    Take,
    MediaType,
    MediaSpaceUuid,
    MediaSpaceName,
    Created,
    ClipId,
    FileSize,
};

struct FieldCode
{
    const char *code;
    FieldId id;
};

const FieldCode fieldCodes[] = {
    { "CLIPNAME", ClipName },
    { "FILENAME", FileName },
    { "DIR", Dir },
    { "LOG_NAME", LogName },
    { "LOG_COMMENT", LogComment },
    { "SEQUENCE_NAME", SequenceName },
    { "SEQUENCE_ENTRY_NAME", SequenceEntryName },
    { "SEQUENCE_ENTRY_COMMENTS", SequenceEntryComments },
    { "COMMENTS", Comments },
    { "TAPE", Tape },
    { "PROJECT", Project },
    { "SCENE", Scene },
    { "TAKE", Take },
    { "MEDIA_TYPE", MediaType },
    { "MEDIA_SPACES_UUIDS", MediaSpaceUuid },
    { "MEDIA_SPACES_NAMES", MediaSpaceName },
    { "CREATED", Created },
    { "CREATED_TIME", Created },
    { "CLIP_ID", ClipId },
    { "FILE_SIZE", FileSize },
};

enum MatchKind { Contains, ContainsWord, Equal, BeginsWith, EndsWith, Less, LessOrEqual, Greater, GreaterOrEqual };

struct MatchCode
{
    const char *code;
    MatchKind kind;
    bool negated;
};

const MatchCode matchCodes[] = {
    { "CONTAINS", Contains, false },
    { "DOES_NOT_CONTAIN", Contains, true },
    { "CONTAINS_WORD", ContainsWord, false },
    { "EQUAL_TO", Equal, false },
    { "IS_NOT_EQUAL_TO", Equal, true },
    { "BEGINS_WITH", BeginsWith, false },
    { "ENDS_WITH", EndsWith, false },
    { "LESS_THAN", Less, false },
    { "EARLIER_THAN", Less, false },
    { "LESS_THAN_EQUAL_TO", LessOrEqual, false },
    { "EARLIER_THAN_EQUAL_TO", LessOrEqual, false },
    { "GREATER_THAN", Greater, false },
    { "LATER_THAN", Greater, false },
    { "GREATER_THAN_EQUAL_TO", GreaterOrEqual, false },
    { "LATER_THAN_EQUAL_TO", GreaterOrEqual, false },
};

const char *const colours[] = { "red", "blue", "green", "amber", "white", "black", "grey" };
const char *const nouns[] = { "car", "boat", "tree", "house", "dog", "bridge", "river", "crowd", "train", "field", "tower" };
const char *const shots[] = { "wide", "close", "slow", "handheld", "aerial" };
constexpr int spaces = 4;

const FieldCode *fieldCode(const QString &code)
{
    for (const FieldCode &field : fieldCodes) {
        if (code == QLatin1String(field.code))
            return &field;
    }
    return nullptr;
}

const MatchCode *matchCode(const QString &code)
{
    for (const MatchCode &match : matchCodes) {
        if (code == QLatin1String(match.code))
            return &match;
    }
    return nullptr;
}

bool fieldId(const QString &code, FieldId *id)
{
    if (code.startsWith(QLatin1String("CUSTOM_"))) {
        *id = Custom;
        return true;
    }
    const FieldCode *field = fieldCode(code);
    if (field)
        *id = field->id;
    return field;
}

QString name(int index)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(colours[index % 7]), QLatin1String(nouns[(index / 7) % 11]))
        .arg(index + 1, 6, 10, QLatin1Char('0'));
}

QString valueOf(int index, FieldId field)
{
    using Kind = SearchCatalogue::Kind;
    const Kind kind = SearchCatalogue::kind(index);
    const bool media = kind == Kind::Clip || kind == Kind::Image || kind == Kind::File;
    const bool logged = kind == Kind::LogEntry || kind == Kind::SequenceMarker;
    switch (field) {
    case Custom:
        return QString();
    case ClipName:
        return kind == Kind::Clip ? name(index) : QString();
    case FileName:
        if (!media)
            return QString();
        return name(index) + (kind == Kind::Clip ? QLatin1String(".mov") : kind == Kind::Image ? QLatin1String(".jpg")
                                                                                               : QLatin1String(".pdf"));
    case Dir:
        return media ? QStringLiteral("/spaces/Space %1/day%2").arg(index % spaces + 1).arg((index / 1000) % 30 + 1, 2, 10,
                                                                                             QLatin1Char('0'))
                     : QString();
    case LogName:
        return logged ? name(index) : QString();
    case LogComment:
        return logged ? valueOf(index, Comments) : QString();
    case SequenceName:
        return kind == Kind::Sequence ? name(index) : QString();
    case SequenceEntryName:
        return kind == Kind::Sequence ? QStringLiteral("entry %1").arg(QLatin1String(nouns[(index / 7) % 11])) : QString();
    case SequenceEntryComments:
        return QString();
    case Comments:
        return QStringLiteral("%1 shot of the %2").arg(QLatin1String(shots[(index / 3) % 5]),
                                                        QLatin1String(nouns[(index / 7) % 11]));
    case Tape:
        return kind == Kind::Clip || kind == Kind::LogEntry
                   ? QStringLiteral("TAPE%1").arg((index / 20) % 250, 3, 10, QLatin1Char('0'))
                   : QString();
    case Project:
        return kind == Kind::Clip || kind == Kind::LogEntry || kind == Kind::Sequence
                   ? QStringLiteral("Project %1").arg((index / 5000) % 8 + 1)
                   : QString();
    case Scene:
        return kind == Kind::Clip ? QString::number((index / 20) % 100 + 1) : QString();
    case Take:
        return kind == Kind::Clip ? QString::number(index % 9 + 1) : QString();
    case MediaType:
        switch (kind) {
        case Kind::Clip:
            return index % 20 == 9 ? QStringLiteral("audio") : QStringLiteral("video");
        case Kind::LogEntry:
        case Kind::SequenceMarker:
            return QStringLiteral("log_entry");
        case Kind::Sequence:
            return QStringLiteral("sequence");
        case Kind::Image:
            return QStringLiteral("image");
        case Kind::File:
            return QStringLiteral("file");
        }
        return QString();
    case MediaSpaceUuid:
        return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(index % spaces + 1, 12, 10, QLatin1Char('0'));
    case MediaSpaceName:
        return QStringLiteral("Space %1").arg(index % spaces + 1);
    case Created:
        return QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(index) * 600).toString(Qt::ISODate);
    case ClipId:
        return kind == Kind::Clip ? QString::number(index + 1) : QString();
    case FileSize:
        return media ? QString::number((qint64(index) + 1) * 7919 % 1000000007) : QString();
    }
    return QString();
}

bool isWordAt(const QString &text, int at, int length)
{
    const auto boundary = [&](int position) {
        return position < 0 || position >= text.size() || !text.at(position).isLetterOrNumber();
    };
    return boundary(at - 1) && boundary(at + length);
}

int compareValues(const QString &have, const QString &wanted)
{
    bool haveNumber = false;
    bool wantedNumber = false;
    const double a = have.toDouble(&haveNumber);
    const double b = wanted.toDouble(&wantedNumber);
    if (haveNumber && wantedNumber)
        return a < b ? -1 : a > b ? 1 : 0;
    return have.compare(wanted, Qt::CaseInsensitive);
}

bool positiveMatch(MatchKind kind, const QString &have, const QString &wanted)
{
    switch (kind) {
    case Contains:
        return have.contains(wanted, Qt::CaseInsensitive);
    case ContainsWord:
        for (int at = have.indexOf(wanted, 0, Qt::CaseInsensitive); at >= 0 && !wanted.isEmpty();
             at = have.indexOf(wanted, at + 1, Qt::CaseInsensitive)) {
            if (isWordAt(have, at, wanted.size()))
                return true;
        }
        return false;
    case Equal:
        return compareValues(have, wanted) == 0;
    case BeginsWith:
        return have.startsWith(wanted, Qt::CaseInsensitive);
    case EndsWith:
        return have.endsWith(wanted, Qt::CaseInsensitive);
    case Less:
        return !have.isEmpty() && compareValues(have, wanted) < 0;
    case LessOrEqual:
        return !have.isEmpty() && compareValues(have, wanted) <= 0;
    case Greater:
        return !have.isEmpty() && compareValues(have, wanted) > 0;
    case GreaterOrEqual:
        return !have.isEmpty() && compareValues(have, wanted) >= 0;
    }
    return false;
}

struct Filter
{
    FieldId field;
    const MatchCode *match;
    QStringList wanted;

    bool holdsFor(int index) const
    {
        const QString have = valueOf(index, field);
        for (const QString &value : wanted) {
            if (positiveMatch(match->kind, have, value))
                return !match->negated;
        }
        return match->negated;
    }
};

struct Node
{
    bool any = false;
    std::vector<Filter> filters;
    std::vector<Node> children;

    bool holdsFor(int index) const
    {
        if (filters.empty() && children.empty())
            return true;
        for (const Filter &filter : filters) {
            if (filter.holdsFor(index) == any)
                return any;
        }
        for (const Node &child : children) {
            if (child.holdsFor(index) == any)
                return any;
        }
        return !any;
    }
};

bool compile(const QVariantMap &map, int depth, Node *node, QString *error)
{
    if (depth > SearchCatalogue::maxTreeDepth) {
        *error = QStringLiteral("Search tree deeper than %1").arg(SearchCatalogue::maxTreeDepth);
        return false;
    }
    const QString combine = map.value(QStringLiteral("combine"), QStringLiteral("MATCH_ALL")).toString();
    if (combine != QLatin1String("MATCH_ALL") && combine != QLatin1String("MATCH_ANY")) {
        *error = QStringLiteral("Unknown combine: %1").arg(combine);
        return false;
    }
    node->any = combine == QLatin1String("MATCH_ANY");
    for (const QVariant &item : map.value(QStringLiteral("filters")).toList()) {
        const QVariantMap filter = item.toMap();
        const QString field = filter.value(QStringLiteral("field")).toMap().value(QStringLiteral("fixed_field")).toString();
        Filter compiled;
        if (!fieldId(field, &compiled.field)) {
            *error = QStringLiteral("Unknown field: %1").arg(field);
            return false;
        }
        const QString match = filter.value(QStringLiteral("match")).toString();
        compiled.match = matchCode(match);
        if (!compiled.match) {
            *error = QStringLiteral("Unknown match: %1").arg(match);
            return false;
        }
        const QVariant search = filter.value(QStringLiteral("search"));
        if (search.type() == QVariant::List) {
            for (const QVariant &value : search.toList())
                compiled.wanted << value.toString();
        } else {
            compiled.wanted << search.toString();
        }
        node->filters.push_back(compiled);
    }
    for (const QVariant &child : map.value(QStringLiteral("children")).toList()) {
        node->children.emplace_back();
        if (!compile(child.toMap(), depth + 1, &node->children.back(), error))
            return false;
    }
    return true;
}

class FoundHits : public SearchHits
{
public:
    FoundHits(QVector<int> found) : m_found(std::move(found)) {}
    int size() const override { return m_found.size(); }
    QVariantMap hit(int index) const override { return SearchCatalogue::hit(m_found.at(index)); }
    QVariant sortKey(int index, const QString &by) const override
    {
        return SearchCatalogue::sortKey(m_found.at(index), by);
    }

private:
    QVector<int> m_found;
};

} // namespace

std::shared_ptr<const SearchCatalogue> SearchCatalogue::make(int size)
{
    return std::shared_ptr<const SearchCatalogue>(new SearchCatalogue(qMax(0, size)));
}

SearchCatalogue::Kind SearchCatalogue::kind(int index)
{
    static const Kind kinds[20] = { Clip,     Clip,     Clip,           Clip,           Clip,     Clip,  Clip,
                                    Clip,     Clip,     Clip,           LogEntry,       LogEntry, LogEntry,
                                    SequenceMarker, SequenceMarker, Sequence, Image,          Image,    Image, File };
    return kinds[index % 20];
}

QString SearchCatalogue::text(int index, const QString &field)
{
    FieldId id = Custom;
    return fieldId(field, &id) ? valueOf(index, id) : QString();
}

bool SearchCatalogue::knowsField(const QString &field)
{
    FieldId id = Custom;
    return fieldId(field, &id);
}

bool SearchCatalogue::knowsMatch(const QString &match)
{
    return matchCode(match);
}

bool SearchCatalogue::matches(const QString &match, const QString &have, const QString &wanted)
{
    const MatchCode *code = matchCode(match);
    return code && positiveMatch(code->kind, have, wanted) != code->negated;
}

QVariantMap SearchCatalogue::hit(int index)
{
    const int id = index + 1;
    QVariantMap hit{ { QStringLiteral("name"), name(index) }, { QStringLiteral("comment"), valueOf(index, Comments) } };
    switch (kind(index)) {
    case Clip:
        hit.insert(QStringLiteral("clip_id"), id);
        hit.insert(QStringLiteral("capture_id"), index / 20 + 1);
        hit.insert(QStringLiteral("data"),
                   QVariantMap{ { QStringLiteral("clip_id"), id },
                                { QStringLiteral("metadata"),
                                  QVariantMap{ { QStringLiteral("metadata_id"), id },
                                               { QStringLiteral("clip_name"), name(index) },
                                               { QStringLiteral("tape"), valueOf(index, Tape) },
                                               { QStringLiteral("scene"), valueOf(index, Scene) },
                                               { QStringLiteral("take"), valueOf(index, Take) },
                                               { QStringLiteral("project"), valueOf(index, Project) },
                                               { QStringLiteral("capture_id"), index / 20 + 1 } } } });
        break;
    case LogEntry:
        hit.insert(QStringLiteral("log_entry_id"), id);
        hit.insert(QStringLiteral("capture_id"), index / 20 + 1);
        break;
    case SequenceMarker:
        // The sequence the marker lies in is the one generated next to it.
        hit.insert(QStringLiteral("sequence_marker_id"), id);
        hit.insert(QStringLiteral("sequence_id"), index - index % 20 + 16);
        break;
    case Sequence:
        hit.insert(QStringLiteral("sequence_id"), id);
        break;
    case Image:
        hit.insert(QStringLiteral("image_id"), id);
        break;
    case File:
        hit.insert(QStringLiteral("file_id"), id);
        break;
    }
    return hit;
}

QVariant SearchCatalogue::sortKey(int index, const QString &by)
{
    FieldId id = Custom;
    if (!fieldId(by, &id) || id == Custom)
        return QVariant();
    const QString value = valueOf(index, id);
    if (value.isEmpty())
        return QVariant();
    bool number = false;
    const qlonglong asNumber = value.toLongLong(&number);
    return number ? QVariant(asNumber) : QVariant(value);
}

std::shared_ptr<const SearchHits> SearchCatalogue::search(const QVariantMap &tree, QString *error) const
{
    Node root;
    if (!compile(tree, 0, &root, error))
        return nullptr;
    QVector<int> found;
    for (int index = 0; index < m_size; ++index) {
        if (root.holdsFor(index))
            found << index;
    }
    return std::make_shared<FoundHits>(std::move(found));
}

} // namespace TestSupport
