#include "data/searchfield.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaType>
#include <algorithm>

namespace Search {

namespace {

struct FieldRow {
    int value;
    const char *code;
    const char *userName;
    const char *valueType;
};

// Ordered by value: the lookups below rely on it.
const FieldRow kFields[] = {
    {0, "NO_FIELD", nullptr, nullptr},
    {1, "FILENAME", QT_TRANSLATE_NOOP("Search", "Filename"), "QString"},
    {2, "COMPLETE_BASENAME", QT_TRANSLATE_NOOP("Search", "Basename"), "QString"},
    {3, "DIR", QT_TRANSLATE_NOOP("Search", "Path"), "QString"},
    {4, "MIMETYPE", nullptr, "QString"},
    {5, "CREATED", QT_TRANSLATE_NOOP("Search", "Created"), "QDateTime"},
    {6, "CREATED_TIME", QT_TRANSLATE_NOOP("Search", "Created time"), "QDateTime"},
    {7, "MODIFIED", QT_TRANSLATE_NOOP("Search", "Modified"), "QDateTime"},
    {8, "MODIFIED_TIME", QT_TRANSLATE_NOOP("Search", "Modified time"), "QDateTime"},
    {9, nullptr, QT_TRANSLATE_NOOP("Search", "Username"), "QString"},
    {10, "CLIPNAME", QT_TRANSLATE_NOOP("Search", "Clipname"), "QString"},
    {11, "PROJECT", QT_TRANSLATE_NOOP("Search", "Project"), "QString"},
    {12, "SCENE", QT_TRANSLATE_NOOP("Search", "Scene"), "QString"},
    {13, "TAKE", QT_TRANSLATE_NOOP("Search", "Take"), "QString"},
    {14, "CLIP", nullptr, "QString"},
    {15, "MEDIA_SPACES_NAMES", QT_TRANSLATE_NOOP("Search", "Media Space"), "QStringList"},
    {16, "MEDIA_SPACES_UUIDS", nullptr, "QStringList"},
    {17, "MEDIA_SPACES_IDS", nullptr, "QStringList"},
    {18, "TAPE", QT_TRANSLATE_NOOP("Search", "Tape"), "QString"},
    {19, "COMMENTS", QT_TRANSLATE_NOOP("Search", "Comments"), "QString"},
    {20, "CAPTURED", QT_TRANSLATE_NOOP("Search", "Captured"), "QDateTime"},
    {21, "CAPTURED_TIME", QT_TRANSLATE_NOOP("Search", "Captured time"), "QDateTime"},
    {22, "CLIP_START_TIME", QT_TRANSLATE_NOOP("Search", "Clip start time"), "Media::Timecode"},
    {23, "CLIP_END_TIME", QT_TRANSLATE_NOOP("Search", "Clip end time"), "Media::Timecode"},
    {24, "CLIP_DURATION", QT_TRANSLATE_NOOP("Search", "Clip duration"), "Media::Timecode"},
    {25, "CLIP_PARENT", nullptr, "int"},
    {26, "CLIP_ID", nullptr, "int"},
    {27, "CLIP_VIRTUAL_PARENT", nullptr, "int"},
    {28, "ASSET_VERSION_COLLECTION_UUID", nullptr, "QString"},
    {29, "ASSET_NLE_ID", nullptr, "QString"},
    {30, "LOG_COMMENT", QT_TRANSLATE_NOOP("Search", "Marker description"), "QString"},
    {31, "LOG_RATING", QT_TRANSLATE_NOOP("Search", "Marker rating"), "QString"},
    {32, "LOG_NAME", QT_TRANSLATE_NOOP("Search", "Marker name"), "QString"},
    {33, "LOG_IN_TIME", QT_TRANSLATE_NOOP("Search", "Marker in time"), "QDateTime"},
    {34, "LOG_OUT_TIME", QT_TRANSLATE_NOOP("Search", "Marker out time"), "QDateTime"},
    {35, "LOG_COLOR", QT_TRANSLATE_NOOP("Search", "Marker colour"), "QColor"},
    {36, "LOG_SOURCE", QT_TRANSLATE_NOOP("Search", "Marker source"), "QString"},
    {37, "LOG_SOURCE_METADATA", nullptr, nullptr},
    {38, "LOG_APPROVED", QT_TRANSLATE_NOOP("Search", "Marker approved"), "bool"},
    {39, "MARKER_COMMENT", QT_TRANSLATE_NOOP("Search", "Marker comments"), nullptr},
    {40, "OLD_MARKER_COMMENT", QT_TRANSLATE_NOOP("Search", "Marker comments (old)"), "QString"},
    {41, "OLD_MARKER_COLOR", QT_TRANSLATE_NOOP("Search", "Marker colour (old)"), "QColor"},
    {42, "OLD_MARKER_TIME", QT_TRANSLATE_NOOP("Search", "Marker time (old)"), "QDateTime"},
    {43, "ARCHIVE_DATE", QT_TRANSLATE_NOOP("Search", "Archive Date"), "QDateTime"},
    {44, "ARCHIVE_TYPE", QT_TRANSLATE_NOOP("Search", "Archive Type"), "QString"},
    {45, "ARCHIVE_TAPE", QT_TRANSLATE_NOOP("Search", "Archive Tape"), "QString"},
    {46, "CAPTURE_ID", nullptr, "int"},
    {47, "PROJECT_ID", nullptr, "int"},
    {48, "PROJECT_FOLDER_ID", nullptr, "int"},
    {49, "SEQUENCE_NAME", QT_TRANSLATE_NOOP("Search", "Sequence Name"), "QString"},
    {50, "SEQUENCE_ENTRY_NAME", QT_TRANSLATE_NOOP("Search", "Sequence entry name"), "QString"},
    {51, "SEQUENCE_ENTRY_COMMENTS", QT_TRANSLATE_NOOP("Search", "Sequence comments"), "QString"},
    {52, "VIDEO_CODEC", QT_TRANSLATE_NOOP("Search", "Video Codec"), "QString"},
    {53, "FILE_TYPE", QT_TRANSLATE_NOOP("Search", "File Type"), "QString"},
    {54, "VIDEO_CODEC_TYPE", QT_TRANSLATE_NOOP("Search", "Video Codec Type"), "QString"},
    {55, "FILE_SIZE", QT_TRANSLATE_NOOP("Search", "File Size"), "qulonglong"},
    {56, "FRAME_SIZE", QT_TRANSLATE_NOOP("Search", "Frame Size"), "uint"},
    {57, "FRAME_WIDTH", QT_TRANSLATE_NOOP("Search", "Frame Width"), "uint"},
    {58, "FRAME_HEIGHT", QT_TRANSLATE_NOOP("Search", "Frame Height"), "uint"},
    {59, "FRAME_RATE", QT_TRANSLATE_NOOP("Search", "Frame Rate"), "Media::FrameRate"},
    {60, "ASPECT_RATIO", QT_TRANSLATE_NOOP("Search", "Aspect Ratio"), "double"},
    {61, "STATUS", QT_TRANSLATE_NOOP("Search", "Status"), "QString"},
    {62, "FILE_EXT", QT_TRANSLATE_NOOP("Search", "File Extension"), "QString"},
    {63, "HAS_ASSET_ASSOCIATIONS", QT_TRANSLATE_NOOP("Search", "Has asset associations"), "bool"},
    {64, "IN_A_SEQUENCE", QT_TRANSLATE_NOOP("Search", "Is in a sequence"), "bool"},
    {65, "IN_A_PROJECT", QT_TRANSLATE_NOOP("Search", "Is in a project"), "bool"},
    {66, "IS_PLACEHOLDER", QT_TRANSLATE_NOOP("Search", "Is a placeholder"), "bool"},
    {67, "MEDIA_TYPE", QT_TRANSLATE_NOOP("Search", "Media type"), "QString"},
    {68, "AUDIO_SAMPLE_RATE", QT_TRANSLATE_NOOP("Search", "Audio Sample Rate"), "uint"},
    {69, "HAS_A_PROXY", QT_TRANSLATE_NOOP("Search", "Has a proxy"), "bool"},
    {70, "HAS_A_THUMBNAIL", QT_TRANSLATE_NOOP("Search", "Has a thumbnail"), "bool"},
    {71, "SCAN_TYPE", QT_TRANSLATE_NOOP("Search", "Scan Type"), "QString"},
    {72, "SDI_CHANNEL", QT_TRANSLATE_NOOP("Search", "Channel Name"), "QString"},
    {73, "SDI_SOURCE", QT_TRANSLATE_NOOP("Search", "Source Name"), "QString"},
    {74, "SDI_CHANNEL_NUMBER", QT_TRANSLATE_NOOP("Search", "Channel Number"), nullptr},
    {75, "SDI_SERVER_NAME", QT_TRANSLATE_NOOP("Search", "Server Name"), nullptr},
    {76, "SDI_SERVER_IP", QT_TRANSLATE_NOOP("Search", "Server IP"), nullptr},
    {77, "AVID_MASTER_MOB_ID", QT_TRANSLATE_NOOP("Search", "Avid master mob id"), "QString"},
    {78, "AVID_FILE_MOB_ID", QT_TRANSLATE_NOOP("Search", "Avid file mob id"), "QString"},
    {79, "AVID_TAPE_MOB_ID", QT_TRANSLATE_NOOP("Search", "Avid tape mob id"), "QString"},
    {80, "SEQUENCE_MARKER_DESCRIPTION", QT_TRANSLATE_NOOP("Search", "Sequence Marker description"), nullptr},
    {81, "SEQUENCE_MARKER_RATING", QT_TRANSLATE_NOOP("Search", "Sequence Marker rating"), nullptr},
    {82, "SEQUENCE_MARKER_NAME", QT_TRANSLATE_NOOP("Search", "Sequence Marker name"), nullptr},
    {83, "SEQUENCE_MARKER_IN_TIME", QT_TRANSLATE_NOOP("Search", "Sequence Marker in time"), nullptr},
    {84, "SEQUENCE_MARKER_OUT_TIME", QT_TRANSLATE_NOOP("Search", "Sequence Marker out time"), nullptr},
    {85, "SEQUENCE_MARKER_COLOR", QT_TRANSLATE_NOOP("Search", "Sequence Marker colour"), nullptr},
    {86, "SEQUENCE_MARKER_SOURCE", QT_TRANSLATE_NOOP("Search", "Sequence Marker source"), nullptr},
    {87, "SEQUENCE_MARKER_SOURCE_METADATA", nullptr, nullptr},
    {88, "SEQUENCE_MARKER_APPROVED", QT_TRANSLATE_NOOP("Search", "Sequence Marker approved"), nullptr},
    {89, "SEQUENCE_MARKER_COMMENT", QT_TRANSLATE_NOOP("Search", "Sequence Marker comments"), nullptr},
    {90, "LAST_MODIFIED", nullptr, nullptr},
};

struct CodeRow {
    int value;
    const char *code;
};

const CodeRow kGroups[] = {
    {SEARCH_NONE, "SEARCH_NONE"}, {SEARCH_FILES, "SEARCH_FILES"}, {SEARCH_CLIPS, "SEARCH_CLIPS"},
    {SEARCH_LOGS, "SEARCH_LOGS"}, {SEARCH_MARKERS, "SEARCH_MARKERS"}, {SEARCH_SEQUENCES, "SEARCH_SEQUENCES"},
    {SEARCH_IMAGES, "SEARCH_IMAGES"}, {SEARCH_ASSETS, "SEARCH_ASSETS"}, {SEARCH_SUBCLIPS, "SEARCH_SUBCLIPS"},
    {SEARCH_SEQUENCE_MARKERS, "SEARCH_SEQUENCE_MARKERS"}, {SEARCH_INGEST_CHANNEL, "SEARCH_INGEST_CHANNEL"},
    {SEARCH_ALL_FIELDS, "SEARCH_ALL_FIELDS"},
};

const CodeRow kMatches[] = {
    {MATCH_NONE, "MATCH_NONE"}, {CONTAINS, "CONTAINS"}, {EQUAL_TO, "EQUAL_TO"}, {BEGINS_WITH, "BEGINS_WITH"},
    {ENDS_WITH, "ENDS_WITH"}, {LESS_THAN, "LESS_THAN"}, {GREATER_THAN, "GREATER_THAN"},
    {IS_NOT_EQUAL_TO, "IS_NOT_EQUAL_TO"}, {GREATER_THAN_EQUAL_TO, "GREATER_THAN_EQUAL_TO"},
    {LESS_THAN_EQUAL_TO, "LESS_THAN_EQUAL_TO"}, {CONTAINS_WORD, "CONTAINS_WORD"}, {IS_OLDER_THAN, "IS_OLDER_THAN"},
    {IS_NEWER_THAN, "IS_NEWER_THAN"}, {DOES_NOT_CONTAIN, "DOES_NOT_CONTAIN"}, {EARLIER_THAN, "EARLIER_THAN"},
    {EARLIER_THAN_EQUAL_TO, "EARLIER_THAN_EQUAL_TO"}, {LATER_THAN, "LATER_THAN"},
    {LATER_THAN_EQUAL_TO, "LATER_THAN_EQUAL_TO"},
};

struct ItemTypeRow {
    int value;
    const char *code;
    const char *userName;
};

const ItemTypeRow kItemTypes[] = {
    {Video, "video", QT_TRANSLATE_NOOP("Search", "Video")},
    {Audio, "audio", QT_TRANSLATE_NOOP("Search", "Audio")},
    {ImageSequence, "image_sequence", QT_TRANSLATE_NOOP("Search", "Image Sequence")},
    {Image, "image", QT_TRANSLATE_NOOP("Search", "Image")},
    {File, "file", QT_TRANSLATE_NOOP("Search", "File")},
    {Sequence, "sequence", QT_TRANSLATE_NOOP("Search", "Sequence")},
    {LogEntry, "log_entry", QT_TRANSLATE_NOOP("Search", "Marker")},
};

const FieldRow *findField(int value)
{
    const auto it = std::lower_bound(std::begin(kFields), std::end(kFields), value,
                                     [](const FieldRow &row, int v) { return row.value < v; });
    return it != std::end(kFields) && it->value == value ? it : nullptr;
}

template<typename Row, size_t N>
const Row *findRow(const Row (&table)[N], int value)
{
    for (const Row &row : table) {
        if (row.value == value)
            return &row;
    }
    return nullptr;
}

template<typename T>
QStringList textsOf(const QList<T> &values, QString (*text)(int))
{
    QStringList result;
    result.reserve(values.size());
    for (T value : values)
        result.append(text(value));
    return result;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Search", text);
}

const char *const kAndSeparators[] = {" AND ", " & "};
const char *const kOrSeparators[] = {" OR ", " | "};

// The rule a text asks for by its separators, logged as the search does.
Rule ruleOf(const QString &text)
{
    Rule rule = MATCH_ALL;
    for (const char *separator : kAndSeparators) {
        if (text.contains(QLatin1String(separator))) {
            qDebug() << " - match on" << separator << "matching ALL";
            break;
        }
    }
    for (const char *separator : kOrSeparators) {
        if (text.contains(QLatin1String(separator))) {
            rule = MATCH_ANY;
            qDebug() << " - match on" << separator << "matching ANY";
            break;
        }
    }
    return rule;
}

} // namespace

QString fieldsString(int field)
{
    const FieldRow *row = findField(field);
    if (!row || !row->code) {
        qWarning() << "fieldsString: unknown Field:" << field;
        return QStringLiteral("Unknown Field");
    }
    return QString::fromLatin1(row->code);
}

Field fieldFromString(const QString &code, bool warn)
{
    for (const FieldRow &row : kFields) {
        if (row.code && code == QLatin1String(row.code))
            return Field(row.value);
    }
    if (warn)
        qWarning() << "fieldFromString: unknown Field:" << code;
    return NO_FIELD;
}

QString fieldAsUserName(int field)
{
    const FieldRow *row = findField(field);
    if (!row || !row->userName) {
        qWarning() << "Search::fieldAsUserName: unhandled for" << (row && row->code ? row->code : "");
        return QString();
    }
    return tr(row->userName);
}

int fieldMetaType(int field)
{
    const FieldRow *row = findField(field);
    if (!row || !row->valueType) {
        qWarning() << "Search::fieldMetaType: no value type for" << (row && row->code ? row->code : "");
        return 0;
    }
    return QMetaType::type(row->valueType);
}

QString groupsAsString(int group)
{
    if (const CodeRow *row = findRow(kGroups, group))
        return QString::fromLatin1(row->code);
    qWarning() << "groupsAsString: unknown Group:" << group;
    return QStringLiteral("Unknown Group");
}

QString matchAsString(int match)
{
    if (const CodeRow *row = findRow(kMatches, match))
        return QString::fromLatin1(row->code);
    qWarning() << "matchAsString: unknown Match:" << match;
    return QStringLiteral("Unknown Match");
}

QStringList matchesAsStrings(const QList<Match> &matches)
{
    return textsOf(matches, matchAsString);
}

QString ruleAsString(int rule)
{
    if (rule == MATCH_ALL)
        return QStringLiteral("MATCH_ALL");
    if (rule == MATCH_ANY)
        return QStringLiteral("MATCH_ANY");
    qWarning() << "ruleAsString: unknown Rule:" << rule;
    return QStringLiteral("Unknown Rule");
}

QString itemTypeAsString(int type)
{
    if (const ItemTypeRow *row = findRow(kItemTypes, type))
        return QString::fromLatin1(row->code);
    qWarning() << "itemTypeAsString: unknown ItemType:" << type;
    return QStringLiteral("unknown");
}

QStringList itemTypesAsStrings(const QList<ItemType> &types)
{
    return textsOf(types, itemTypeAsString);
}

QString itemTypeAsUserString(int type)
{
    if (const ItemTypeRow *row = findRow(kItemTypes, type))
        return tr(row->userName);
    qWarning() << "itemTypeAsUserString: unknown ItemType:" << type;
    return tr("Unknown");
}

QStringList itemTypesAsUserStrings(const QList<ItemType> &types)
{
    return textsOf(types, itemTypeAsUserString);
}

ParsedText parseSearchText(const QString &input)
{
    qDebug() << "parseSearchText:" << input;
    ParsedText parsed;
    QString text = input;
    text.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    parsed.rule = ruleOf(text);
    for (const char *separator : {kAndSeparators[0], kAndSeparators[1], kOrSeparators[0], kOrSeparators[1]})
        text.replace(QLatin1String(separator), QLatin1String(" "));

    QStringList tokens{QString()};
    int quotes = 0;
    for (const QChar c : qAsConst(text)) {
        if (c == QLatin1Char(' ') && quotes % 2 == 0) {
            tokens.append(QString());
            continue;
        }
        if (c == QLatin1Char('"'))
            ++quotes;
        tokens.last().append(c);
    }
    for (const QString &token : qAsConst(tokens)) {
        const QString word = token.trimmed();
        if (!word.isEmpty() && word != QLatin1String("\"\""))
            parsed.words.append(word);
    }
    qDebug() << "tokens:" << parsed.words;
    return parsed;
}

ParsedText parseSearchTextForKeywords(const QString &input)
{
    qDebug() << "parseSearchTextForKeywords:" << input;
    ParsedText parsed;
    parsed.rule = ruleOf(input);
    const QString text = input.trimmed();
    QStringList parts{text};
    // With several different separators the text is cut at every one of them:
    // the caller wants single keywords either way.
    for (const char *separator : {kAndSeparators[0], kAndSeparators[1], kOrSeparators[0], kOrSeparators[1]}) {
        QStringList next;
        for (const QString &part : qAsConst(parts))
            next += part.split(QLatin1String(separator), Qt::SkipEmptyParts);
        parts = next;
    }
    for (const QString &part : qAsConst(parts)) {
        const QString word = part.trimmed();
        if (!word.isEmpty())
            parsed.words.append(word);
    }
    qDebug() << "tokens:" << parsed.words;
    return parsed;
}

MatchText parseMatchText(const QString &word, Match defaultMatch)
{
    MatchText result{word, defaultMatch};
    const bool quoted = word.startsWith(QLatin1Char('"')) && word.endsWith(QLatin1Char('"'));
    if (word.startsWith(QLatin1Char('='))) {
        result = {word.mid(1), EQUAL_TO};
    } else if (quoted && !word.contains(QLatin1Char(' '))) {
        result = {QString(word).remove(QLatin1Char('"')), CONTAINS_WORD};
    } else if (quoted && !word.contains(QLatin1String("\" \""))) {
        result = {QString(word).remove(QLatin1Char('"')), CONTAINS};
    } else if (word.endsWith(QLatin1Char('*'))) {
        result = {QString(word).remove(QLatin1Char('*')), BEGINS_WITH};
    } else if (word.startsWith(QLatin1Char('*'))) {
        result = {QString(word).remove(QLatin1Char('*')), ENDS_WITH};
    }
    return result;
}

QStringList splitSearchTerms(const QString &input)
{
    if (input.startsWith(QLatin1Char('"')))
        return {input};
    QString text = input;
    text.replace(QLatin1Char(','), QLatin1Char(';')).replace(QLatin1Char('\n'), QLatin1Char(';'));
    QStringList terms = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &term : terms)
        term = term.trimmed();
    return terms;
}

} // namespace Search
