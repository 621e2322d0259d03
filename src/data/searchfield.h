#pragma once

#include <QList>
#include <QString>
#include <QStringList>

//! The vocabulary of the search service: searchable fields, groups, matches,
//! rules and item types with the code strings the service knows. The tables are
//! constant, so every function may be called from any thread.
namespace Search {

// A fixed underlying type: a value read from a stream or the settings that names
// no known code is still a value of the type, kept as it was read.
enum Field : qint32 {
    NO_FIELD = 0,
    FILENAME = 1,
    COMPLETE_BASENAME = 2,
    DIR = 3,
    MIMETYPE = 4,
    CREATED = 5,
    CREATED_TIME = 6,
    MODIFIED = 7,
    MODIFIED_TIME = 8,
    USERNAME = 9,
    CLIPNAME = 10,
    PROJECT = 11,
    SCENE = 12,
    TAKE = 13,
    CLIP = 14,
    MEDIA_SPACES_NAMES = 15,
    MEDIA_SPACES_UUIDS = 16,
    MEDIA_SPACES_IDS = 17,
    TAPE = 18,
    COMMENTS = 19,
    CAPTURED = 20,
    CAPTURED_TIME = 21,
    CLIP_START_TIME = 22,
    CLIP_END_TIME = 23,
    CLIP_DURATION = 24,
    CLIP_PARENT = 25,
    CLIP_ID = 26,
    CLIP_VIRTUAL_PARENT = 27,
    ASSET_VERSION_COLLECTION_UUID = 28,
    ASSET_NLE_ID = 29,
    LOG_COMMENT = 30,
    LOG_RATING = 31,
    LOG_NAME = 32,
    LOG_IN_TIME = 33,
    LOG_OUT_TIME = 34,
    LOG_COLOR = 35,
    LOG_SOURCE = 36,
    LOG_SOURCE_METADATA = 37,
    LOG_APPROVED = 38,
    MARKER_COMMENT = 39,
    OLD_MARKER_COMMENT = 40,
    OLD_MARKER_COLOR = 41,
    OLD_MARKER_TIME = 42,
    ARCHIVE_DATE = 43,
    ARCHIVE_TYPE = 44,
    ARCHIVE_TAPE = 45,
    CAPTURE_ID = 46,
    PROJECT_ID = 47,
    PROJECT_FOLDER_ID = 48,
    SEQUENCE_NAME = 49,
    SEQUENCE_ENTRY_NAME = 50,
    SEQUENCE_ENTRY_COMMENTS = 51,
    VIDEO_CODEC = 52,
    FILE_TYPE = 53,
    VIDEO_CODEC_TYPE = 54,
    FILE_SIZE = 55,
    FRAME_SIZE = 56,
    FRAME_WIDTH = 57,
    FRAME_HEIGHT = 58,
    FRAME_RATE = 59,
    ASPECT_RATIO = 60,
    STATUS = 61,
    FILE_EXT = 62,
    HAS_ASSET_ASSOCIATIONS = 63,
    IN_A_SEQUENCE = 64,
    IN_A_PROJECT = 65,
    IS_PLACEHOLDER = 66,
    MEDIA_TYPE = 67,
    AUDIO_SAMPLE_RATE = 68,
    HAS_A_PROXY = 69,
    HAS_A_THUMBNAIL = 70,
    SCAN_TYPE = 71,
    SDI_CHANNEL = 72,
    SDI_SOURCE = 73,
    SDI_CHANNEL_NUMBER = 74,
    SDI_SERVER_NAME = 75,
    SDI_SERVER_IP = 76,
    AVID_MASTER_MOB_ID = 77,
    AVID_FILE_MOB_ID = 78,
    AVID_TAPE_MOB_ID = 79,
    SEQUENCE_MARKER_DESCRIPTION = 80,
    SEQUENCE_MARKER_RATING = 81,
    SEQUENCE_MARKER_NAME = 82,
    SEQUENCE_MARKER_IN_TIME = 83,
    SEQUENCE_MARKER_OUT_TIME = 84,
    SEQUENCE_MARKER_COLOR = 85,
    SEQUENCE_MARKER_SOURCE = 86,
    SEQUENCE_MARKER_SOURCE_METADATA = 87,
    SEQUENCE_MARKER_APPROVED = 88,
    SEQUENCE_MARKER_COMMENT = 89,
    LAST_MODIFIED = 90,
};

enum Group : qint32 {
    SEARCH_NONE = 0,
    SEARCH_FILES = 1,
    SEARCH_CLIPS = 2,
    SEARCH_LOGS = 4,
    SEARCH_MARKERS = 8,
    SEARCH_SEQUENCES = 16,
    SEARCH_IMAGES = 32,
    SEARCH_ASSETS = 64,
    SEARCH_SUBCLIPS = 128,
    SEARCH_SEQUENCE_MARKERS = 256,
    SEARCH_INGEST_CHANNEL = 512,
    SEARCH_ALL_FIELDS = 1023,
};

enum Match : qint32 {
    MATCH_NONE = 0,
    CONTAINS = 1,
    EQUAL_TO = 2,
    BEGINS_WITH = 4,
    ENDS_WITH = 8,
    LESS_THAN = 16,
    GREATER_THAN = 32,
    IS_NOT_EQUAL_TO = 64,
    GREATER_THAN_EQUAL_TO = 128,
    LESS_THAN_EQUAL_TO = 256,
    CONTAINS_WORD = 512,
    IS_OLDER_THAN = 1024,
    IS_NEWER_THAN = 2048,
    DOES_NOT_CONTAIN = 4096,
    EARLIER_THAN = 8192,
    EARLIER_THAN_EQUAL_TO = 16384,
    LATER_THAN = 32768,
    LATER_THAN_EQUAL_TO = 65536,
};

enum Rule : qint32 { MATCH_ALL = 0, MATCH_ANY = 1 };

enum ItemType : qint32 { Video = 1, Audio = 2, ImageSequence = 3, Image = 4, File = 5, Sequence = 6, LogEntry = 7 };

struct ParsedText {
    QStringList words;
    Rule rule = MATCH_ALL;
};

struct MatchText {
    QString text;
    Match match = MATCH_NONE;
};

QString fieldsString(int field);
Field fieldFromString(const QString &code, bool warn = true);
QString fieldAsUserName(int field);
int fieldMetaType(int field);
QString groupsAsString(int group);
QString matchAsString(int match);
QStringList matchesAsStrings(const QList<Match> &matches);
QString ruleAsString(int rule);
QString itemTypeAsString(int type);
QStringList itemTypesAsStrings(const QList<ItemType> &types);
QString itemTypeAsUserString(int type);
QStringList itemTypesAsUserStrings(const QList<ItemType> &types);

ParsedText parseSearchText(const QString &text);
ParsedText parseSearchTextForKeywords(const QString &text);
MatchText parseMatchText(const QString &word, Match defaultMatch);
QStringList splitSearchTerms(const QString &text);

} // namespace Search
