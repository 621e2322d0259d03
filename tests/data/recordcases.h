/*
 * Builds a table of cases that lets one generic test run over many record classes without naming
 * them. all() composes JSON bodies from small to large, embedding the earlier ones in the later,
 * and loads some longer bodies through fixture(). make() then ties each body to its class, hiding
 * the class behind two factories that deal in SystemData. parse() and wire() convert between
 * bytes, variants and JSON objects, so that what a record writes can be compared with what it
 * read. Nothing is cached: a call to all() builds the bodies and reads the fixtures afresh.
 */
#pragma once

// Sample bodies of every record type, shared by the record tests and the fuzz
// target's seed corpus: each body holds every key its record reads.

#include "data/assetdata.h"
#include "data/clipdata.h"
#include "data/imageessencedata.h"
#include "data/sequencedata.h"
#include "data/clipmetadata.h"
#include "data/customconfigurationdata.h"
#include "data/customfielddata.h"
#include "data/customfieldvaluesdata.h"
#include "data/filedata.h"
#include "data/filelocationdata.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"
#include "data/sharedresourcedata.h"
#include "data/sitedata.h"
#include "data/systemdata.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace RecordCases {

// One row of the table. The record class is known only inside the two functions, so code holding a
// Case works through SystemData alone. The last three fields describe where the record departs
// from the plain rule that one key has one mark; their defaults in make() stand for a record
// without such exceptions.
struct Case {
    QString name;
    // Gives a new default-constructed record at each call and hands ownership to the caller, so
    // changing one record cannot disturb the next.
    std::function<std::unique_ptr<Kelm::SystemData>()> make;
    // The argument has to be a record of this case's own class, normally one that came from its
    // make function; a record from another case must not be passed in.
    std::function<std::unique_ptr<Kelm::SystemData>(const Kelm::SystemData &)> copy;
    // Kept as unparsed text, so that numbers and nested objects pass through the JSON parser
    // before a record sees them.
    QByteArray body;
    // A group may name a key that the body lacks: the site case pairs gateway_lan_address with
    // hostname, and only the first is in its body.
    QList<QStringList> groups; //!< keys a record writes or reads together
    // In the site case, for example, site_id is listed, so reading "site_id": 4 is expected to
    // leave the record unmarked.
    QStringList unmarked;      //!< keys whose reading marks nothing (ids and the like)
    // The cases that pass false leave groups and unmarked empty, as there is no mark from which a
    // key could be exempt.
    bool tracksMarks = true;   //!< whether ModifiedOnly filters this record's own keys
};

// T has to be named at the call because no parameter mentions it. It must derive from SystemData
// and be default and copy constructible. The lambdas capture nothing, since T is fixed when the
// template is instantiated, so a Case can be copied and kept for as long as needed.
template<typename T>
Case make(const QString &name, const QByteArray &body, const QList<QStringList> &groups = {},
          const QStringList &unmarked = {}, bool tracksMarks = true)
{
    Case c;
    c.name = name;
    // The record is later deleted through a SystemData pointer, which relies on that base class
    // having a virtual destructor.
    c.make = [] { return std::unique_ptr<Kelm::SystemData>(new T); };
    c.copy = [](const Kelm::SystemData &r) {
        // Copying through T keeps the whole derived record, where copying the base would slice it.
        // The cast has no run-time check, so a record of another class gives undefined behaviour
        // and not a null result.
        return std::unique_ptr<Kelm::SystemData>(new T(static_cast<const T &>(r)));
    };
    c.body = body;
    c.groups = groups;
    c.unmarked = unmarked;
    c.tracksMarks = tracksMarks;
    return c;
}

// Returns the whole content of a file in the fixtures directory; name is relative to that
// directory and includes the extension.
inline QByteArray fixture(const QString &name)
{
    // KELM_SOURCE_DIR must be defined by the build as a quoted string, because the compiler joins
    // it to the literal that follows. The path leads into the source tree, so the test does not
    // depend on its working directory but does need the sources at hand.
    QFile file(QStringLiteral(KELM_SOURCE_DIR "/tests/data/fixtures/") + name);
    // A file that cannot be opened ends the process here. Returning an empty body instead would
    // let the case go on with a record that reads nothing, and the failure would show far from its
    // cause.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Text that is not valid JSON gives a null document and so an invalid QVariant, with no message; a
// caller that goes on to toMap() then sees an empty map.
inline QVariant parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).toVariant();
}

//! The record's map as a JSON object, so that number and text kinds compare as the wire sees them.
inline QJsonObject wire(const QVariant &map)
{
    // An integer 4 and a double 4.0 both become the JSON number 4 and compare equal, while the
    // text "4" stays different. A variant that holds no map turns into an empty object.
    return QJsonObject::fromVariantMap(map.toMap());
}

// The order of the declarations matters: a body must come before those that embed it, so site and
// vendor precede asset, asset precedes file, and file precedes fileLocation. A change to an inner
// body therefore reaches each case built on top of it.
inline QVector<Case> all()
{
    using namespace Kelm;
    // storage is false on purpose of contrast: a site whose replies lacked the key reports true,
    // so a read that skipped it would be noticed.
    const QByteArray site = R"({"site_id": 4, "uuid": "11111111-2222-3333-4444-555555555555", "name": "north",
        "label": "North", "color": "#336699", "is_local": true, "gateway_lan_address": "10.0.0.1",
        "gateway_wan_address": "gw.example.org", "deleted": "2024-01-02T03:04:05Z", "connected": true,
        "storage": false})";
    // The capital in "Acme" matters, since reading keeps the spelling while VendorData::setVendor
    // lowers it. The two dates differ because a missing last_seen is taken from first_seen, and
    // equal dates would hide the loss of the second key.
    const QByteArray vendor = R"({"vendor_data_id": 3, "vendor": "Acme", "key": "reel", "value": "R12",
        "first_seen": "2024-01-02T03:04:05Z", "last_seen": "2024-02-02T03:04:05Z"})";
    // asset_type and asset_type_text describe one value and have to agree: 3 goes with "clip".
    // Likewise the custom key "mood" has its entry in customtypes. Change either half of such a
    // pair together with the other.
    const QByteArray asset = R"({"asset_id": 31, "asset_type": 3, "asset_type_text": "clip", "asset_type_id": 77,
        "comment": "first take", "thumbnail": "9a8b7c6d-0000-4000-8000-00000000beef.jpg",
        "uuid": "9a8b7c6d-0000-4000-8000-00000000beef", "last_modified": "2024-03-05T14:07:09Z", "revision": 2,
        "origin_site": )" + site + R"(, "associated_assets": [5, 6], "nle_id": "nle-1", "asset_version": 3,
        "version_creation_time": "2024-03-01T00:00:00Z",
        "version_collection_uuid": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "vendor_data": [)" + vendor + R"(],
        "custom": {"mood": "calm"}, "customtypes": {"mood": "QString"}})";
    // The size of 5000000000 is above 4294967295, the largest unsigned 32-bit value, so a record
    // that passed it through a 32-bit integer would not give it back.
    const QByteArray file = R"({"asset": )" + asset + R"(, "file_id": 42, "created": "2024-03-05T10:00:00Z",
        "modified": "2024-03-05T11:00:00Z", "owner": "ingest", "type": "mxf", "filesize": 5000000000,
        "hash": "2:0123456789abcdef0123456789abcdef", "is_placeholder": false})";
    const QByteArray location = R"({"file_id": 42, "media_space_location_id": 8, "media_space_name": "space1",
        "media_space_uuid": "12345678-1234-1234-1234-123456789abc", "username": "userA",
        "userpath": "Avid MediaFiles/MXF/1/clip01.mxf", "callerpath": "/mnt/x", "archive": false,
        "locked_until": "2024-05-01T00:00:00Z", "token": {"t": 1}})";
    const QByteArray backup = R"({"file_id": 42, "backup_location_id": 2, "backup_type": "tape", "tag": "t",
        "path": "/x/y/z/LTO123_1/f.mxf", "when": "2024-01-01T00:00:00Z", "tapes": ["LTO123"]})";
    // The same location body fills three of the lists. file, location and backup share file_id 42,
    // so the parts agree about which file they describe; keep the id the same in all three when
    // editing.
    const QByteArray fileLocation = R"({"file": )" + file + R"(, "locations": [)" + location
        + R"(], "gone_locations": [)" + location + R"(], "archive_locations": [)" + location
        + R"(], "backup_locations": [)" + backup + "]}";
    const QByteArray value = R"({"value_id": 5, "value": "red", "thumbnail": "ab.png"})";
    // The second allowed value has no thumbnail, so the list covers an entry with that key absent
    // beside one that has it.
    const QByteArray values = R"({"values_id": 6, "name": "colours", "values": [)" + value + R"(,
        {"value_id": 7, "value": "blue"}]})";
    const QByteArray field = R"({"custom_field_id": 42, "uuid": "d0d0d0d0-0000-4000-8000-000000000001",
        "db_key": "mood", "name": "Mood", "type": "QString", "extends": "markers", "ui": "buttons",
        "attributes": "write-once", "multi_select": false, "required_field": true,
        "custom_metadata_group_id": 3, "custom_metadata_group_ui_group_row": 1,
        "custom_metadata_group_ui_group_column": 2, "custom_metadata_group_ui_group_show_label": false,
        "allowed_values": )" + values + "}";
    const QByteArray group = R"({"custom_metadata_group_id": 3, "name": "Main", "row": 1, "column": 2,
        "row_span": 1, "column_span": 2})";
    // The timecodes carry their frame rate after the fourth colon: "10:01:00:00:25/1" is one
    // minute after "10:00:00:00:25/1", which is 60 times 25, or 1500 frames.
    const QByteArray metadata = R"({"metadata_id": 9, "metadata_uuid": "c0c0c0c0-0000-4000-8000-000000000002",
        "clip_name": "A001", "clip_name_with_extension": "A001.mxf", "scene": "4", "take": "2",
        "captured": "2024-03-05T09:00:00Z", "timecode_in": "10:00:00:00:25/1",
        "timecode_out": "10:01:00:00:25/1"})";
    const QByteArray capture = R"({"capture_id": 12, "chunk_group_id": 2, "chunk_group_index": 0,
        "chunk_group_uuid": "e0e0e0e0-0000-4000-8000-000000000003", "project": "P", "tape": "T1",
        "recording_id": "f0f0f0f0-0000-4000-8000-000000000004", "source": "SDI 1"})";
    // The size is above the 32-bit range and must not be zero here, because the record writes a
    // size of 0 as null and the body would not come back unchanged.
    const QByteArray shared = R"({"id": 4, "uuid": "b0b0b0b0-0000-4000-8000-000000000005",
        "filename": "b0b0b0b0-0000-4000-8000-000000000005.prproj", "type": "premiere", "filesize": 5000000000,
        "name": "Edit", "thumbnail": "b0b0b0b0-0000-4000-8000-000000000005.jpg"})";
    // The field body brings its allowed values with it, so this case nests four levels deep:
    // configuration, field, values, value. The two clip_name_format entries have different keys,
    // so they cannot be read as one fixed shape.
    const QByteArray configuration = R"({"configuration_id": 2, "name": "Sports", "is_default": true,
        "is_enabled": false, "is_public": false, "members": ["u1", "u2"], "inherited_members": ["g1"],
        "user_groups": ["editors"], "fields": [)" + field + R"(], "groups": [)" + group + R"(],
        "codecs": [{"codec_id": 7, "name": "XDCAM", "wrapper": "MXF Op1a"}],
        "spaces": {"12345678-1234-1234-1234-123456789abc": "space1"}, "audio_channels": "1 2 5",
        "sort_order": {"fixed_field": "CLIPNAME", "sort_order": "descending"}, "display_aspect_ratio": "16:9",
        "clip_name_format": [{"type": "fixed_text", "format": "CAM_"}, {"type": "auto_increment", "start": 1,
        "counter": 4, "padding": 3}], "required_fields": ["CLIPNAME", "SCENE"]})";
    const QByteArray folder = R"({"project_id": 5, "project_folder_id": 11, "parent_folder_id": 10, "name": "Day 1",
        "multicam_sync_method": "timecode", "vendor_data": [)" + vendor + R"(], "json_metadata": {"k": [1, 2]},
        "project_folder_uuid": "a1a1a1a1-0000-4000-8000-000000000006", "items": 3})";
    // "al" is both an editor and a member, so the lists may overlap. The group and inherited lists
    // each hold a name of their own, which makes a list read under the wrong key show up.
    const QByteArray project = R"({"project_id": 5, "project_uuid": "a2a2a2a2-0000-4000-8000-000000000007",
        "name": "Final", "owner_name": "ann", "is_readonly": true, "editors": ["bo", "al"], "is_public": true,
        "members": ["cy", "al"], "user_group_members": ["g"], "inherited_members": ["h"],
        "user_group_editors": ["ge"], "inherited_editors": ["he"], "description": "d",
        "thumbnail": "a2a2a2a2-0000-4000-8000-000000000007.jpg", "created_date": "2024-01-01T00:00:00Z",
        "last_modified": "2024-01-02T00:00:00Z", "deleted_date": "2024-01-03T00:00:00Z", "clips_count": 4,
        "sequences_count": 2, "images_count": 1, "files_count": 9, "vendor_data": [)" + vendor + "]}";
    // The two children cover two kinds of entry: one embeds a whole folder body, the other refers
    // to a sequence by id. The first also lacks project_entry_uuid, which the second has.
    const QByteArray projectEntry = R"({"project_entry_id": 20, "project_id": 5, "parent_folder_id": 11,
        "project_clip_id": 12, "clip_id": 7, "shared_resource_id": 3, "owner_id": 2, "owner_name": "ann",
        "project_entry_uuid": "a3a3a3a3-0000-4000-8000-000000000008", "last_modified": "2024-01-02T00:00:00Z",
        "children": [{"project_entry_id": 21, "project_id": 5, "folder": )" + folder + R"(},
                     {"project_entry_id": 22, "project_id": 5, "sequence_id": 9,
                      "project_entry_uuid": "a4a4a4a4-0000-4000-8000-000000000009"}]})";
    const QByteArray sequenceEntry = R"({"sequence_entry_id": 30, "sequence_entry_uuid":
        "a5a5a5a5-0000-4000-8000-00000000000a", "clip_id": 7, "start": "10:00:00:00:25/1",
        "end": "10:00:10:00:25/1", "name": "shot", "comment": "c", "thumbnail": "a5.jpg", "sequence_id": 9,
        "sequence_index": 2})";
    // comment and thumbnail are present but empty, which is not the same as absent.
    // multicam_offset_data is text that itself holds JSON: the raw literal keeps the backslashes,
    // and the JSON parser turns them into plain quotes, giving {"a": 1} as a string.
    const QByteArray projectClip = R"({"project_clip_id": 12, "project_clip_uuid":
        "a6a6a6a6-0000-4000-8000-00000000000b", "clip_id": 7, "start": "10:00:00:00:25/1",
        "end": "10:00:10:00:25/1", "name": "sub", "comment": "", "thumbnail": "", "subclip": true,
        "multicam_offset_data": "{\"a\": 1}"})";
    // frame_rate and both timecodes spell the rate the same way, "30000/1001 nd", and file_id
    // matches the 42 inside the embedded file.
    const QByteArray videoEssence = R"({"essence_id": 900, "file_id": 42, "clip_id": 77, "channel": 1, "track": 1,
        "file": )" + fileLocation + R"(, "video_codec": "XDCAM", "fourcc": "xd5c", "width": 1920, "height": 1080,
        "frame_rate": "30000/1001 nd", "aspect_ratio": "16:9", "timecode_start": "10:00:00:00:30000/1001 nd",
        "timecode_end": "10:01:00:00:30000/1001 nd", "data_rate": 50000, "gop_length": 12, "encoding_id": 3,
        "dominance": "bottom field first", "is_image_sequence": true})";
    // The counts agree with each other: 2880000 samples at 48000 per second make 60 seconds.
    const QByteArray audioEssence = R"({"essence_id": 901, "file_id": 42, "clip_id": 77, "channel": 2, "track": 1,
        "file": )" + fileLocation + R"(, "bit_depth": 24, "sample_rate": 48000, "compression": "pcm24le",
        "sample_count": 2880000})";
    // This essence has a file_id but no embedded file, so it covers the case where only the
    // reference is sent.
    const QByteArray dataEssence = R"({"essence_id": 903, "file_id": 44, "clip_id": 77, "channel": 1, "track": 1,
        "encoding_id": 2, "caption_type": "cea708"})";
    const QByteArray image = R"({"image_id": 5, "file_id": 42, "file": )" + fileLocation + R"(, "asset": )" + asset
        + R"(, "width": 4000, "height": 3000, "thumbnail": "9a8b7c6d-0000-4000-8000-00000000beef.jpg"})";

    // The arguments after the body are positional: groups, then unmarked, then tracksMarks, which
    // is why an empty {} holds the place of groups where only exempt keys follow. A key added to a
    // record belongs in its body, and in unmarked too if reading it leaves no mark. Nested records
    // such as "asset" or "children" can be exempt as a whole. The fixtures are read while this
    // list is built, so a missing one stops a test that wanted only another row.
    return {
        make<SiteData>("site", site, {{"gateway_lan_address", "hostname"}}, {"site_id"}),
        make<VendorData>("vendor", vendor, {}, {"vendor_data_id"}),
        make<AssetData>("asset", asset, {{"thumbnail", "thumbnail_path"}, {"custom", "customtypes"},
                                         {"asset_type", "asset_type_text"}},
                        {"asset_id", "asset_type_id", "origin_site", "associated_assets"}),
        make<SharedResourceData>("shared resource", shared, {{"thumbnail", "thumbnail_path"},
                                                             {"filename", "filepath"}}, {"id"}),
        make<CustomMetaDataFieldValuesDataValue>("allowed value", value, {{"thumbnail", "thumbnail_path"}},
                                                 {"value_id"}),
        make<CustomMetaDataFieldValuesData>("allowed values", values, {}, {"values_id"}),
        make<CustomMetaDataFieldData>("custom field", field, {}, {"custom_field_id", "uuid"}),
        make<CustomMetaDataUIGroupData>("ui group", group, {}, {}, false),
        make<CustomMetaDataConfigurationData>("metadata template", configuration, {},
                                              {"configuration_id", "groups"}),
        make<LogEntryData>("log entry", fixture("logentry.json"),
                           {{"thumbnail", "thumbnail_path"}, {"custom", "customtypes"}},
                           {"log_entry_id", "log_entry_uuid", "capture_id"}),
        make<OldCaptureMarker>("capture marker", fixture("capturemarker.json"), {{"custom", "customtypes"}},
                               {"marker_id", "marker_uuid", "capture_id"}),
        make<SequenceMarkerData>("sequence marker", fixture("sequencemarker.json"),
                                 {{"thumbnail", "thumbnail_path"}, {"time_in_sequence_entry", "sequence_entry_id"}},
                                 {"sequence_marker_id", "sequence_marker_uuid", "sequence_id"}),
        make<ClipMetaData>("clip metadata", metadata, {}, {"metadata_id", "metadata_uuid"}),
        make<CaptureData>("capture", capture, {},
                          {"capture_id", "chunk_group_id", "chunk_group_index", "chunk_group_uuid", "source"}),
        make<FileData>("file", file, {}, {"asset", "file_id"}),
        make<LocationData>("location", location, {},
                           {"file_id", "media_space_location_id", "media_space_name", "media_space_uuid",
                            "username", "userpath", "callerpath", "archive", "token"}),
        make<FolderData>("folder", folder, {}, {"project_id", "project_folder_id", "project_folder_uuid", "items"}),
        make<ProjectData>("project", project, {{"thumbnail", "thumbnail_path"}},
                          {"project_id", "project_uuid", "clips_count", "sequences_count", "images_count",
                           "files_count"}),
        make<ProjectEntryData>("project entry", projectEntry, {{"owner_id", "owner_name"}, {"project_clip_id", "clip_id"}},
                               {"project_entry_id", "project_id", "project_clip_id", "clip_id", "shared_resource_id",
                                "owner_id", "project_entry_uuid", "last_modified", "children"}),
        make<SequenceEntryData>("sequence entry", sequenceEntry,
                                {{"thumbnail", "thumbnail_path"}, {"sequence_index", "sequence_id"}},
                                {"sequence_entry_id", "sequence_entry_uuid"}),
        make<ProjectClipEntryData>("project clip entry", projectClip, {},
                                   {"project_clip_id", "project_clip_uuid", "subclip"}),
        make<VideoEssenceData>("video essence", videoEssence, {}, {}, false),
        make<AudioEssenceData>("audio essence", audioEssence, {}, {}, false),
        make<DataEssenceData>("data essence", dataEssence, {}, {}, false),
        make<ImageEssenceData>("image essence", image, {{"thumbnail", "thumbnail_path"}},
                               {"image_id", "file_id", "file", "asset", "width", "height"}),
        make<ClipData>("clip", fixture("clip.json"), {}, {}, false),
        make<SequenceData>("sequence", fixture("sequence.json"), {{"start_timecode", "end_timecode"}},
                           {"asset", "sequence_id", "entries"}),
        make<BackupLocationData>("backup location", backup, {}, {}, false),
        make<FileLocationData>("file location", fileLocation, {}, {}, false),
    };
}

} // namespace RecordCases
