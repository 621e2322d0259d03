/*
 * Supplies a second table of cases, built with the same Case and make() as the one from all(), so
 * a generic test can run the same checks over both. The tables are separate functions and neither
 * includes the other, so a test that wants both has to call both. The bodies here are literals,
 * which leaves this table independent of the fixture files.
 */
#pragma once

// Sample bodies of the user, media space and collection records for the shared
// record property tests; each body holds every key its record reads.

#include "recordcases.h"

#include "data/assetcollectiondata.h"
#include "data/mediaspacedata.h"
#include "data/userdata.h"

namespace RecordCases {

// The vector is built anew at each call and belongs to the caller, who may append it to the one
// from all().
inline QVector<Case> storageAndUsers()
{
    using namespace Kelm;
    // group_features is a list that is present but empty, next to group_applications with one
    // entry. The groups stand as "g2", "g1", so a record that sorted them would write another
    // order.
    const QByteArray user = R"({"user_id": 12, "username": "ann", "password": "pw", "fullname": "Ann A",
        "email": "ann@example.org", "status": "away", "is_suspended": false, "is_administrator": true,
        "features": ["scan", "upload"], "applications": ["logger", "ingest"], "thumbnail": "ab12.png",
        "is_enabled": true, "group_applications": ["admin"], "group_features": [], "groups": ["g2", "g1"]})";
    // The nested site has only three keys, which covers a site with the rest absent. smb_server is
    // a single object while smb_servers is a list, and the inherited user has no access key though
    // the plain one does. mount_size_bytes exceeds the 32-bit range.
    const QByteArray space = R"({"mediaspace_id": 8, "uuid": "12345678-1234-1234-1234-123456789abc",
        "name": "space1", "description": "main", "mount_type": "quillmere", "vendor": "qnap",
        "site": {"site_id": 4, "uuid": "11111111-2222-3333-4444-555555555555", "name": "north"},
        "project_type": "premiere", "created": "2024-01-02T03:04:05Z", "removed": "2024-02-02T03:04:05Z",
        "credentials": {"username": "u", "password": "p", "smb_share": "s",
            "smb_server": {"serverName": "a", "interfaces": [{"address": "10.0.0.1", "mask": 24}]},
            "smb_servers": [{"serverName": "a", "masterServerName": "m", "netbiosName": "A",
                             "interfaces": [{"address": "10.0.0.1", "mask": 24}]}],
            "structure_type": "managed", "quota_in_gb": 7, "ewc": true, "is_in_maintenance_mode": false,
            "linked_bucket_name": "lb"},
        "readonly": true, "archive": false, "browse": true, "nearline": false, "is_public": true,
        "mount_size_bytes": 5000000000, "mount_used_bytes": 1000, "mount_last_checked": "2024-03-01T00:00:00Z",
        "mount_last_state": "ok", "mount_scan_last": "2024-03-02T00:00:00Z", "mount_scan_enabled": false,
        "mount_scan_whitelist": ["*.mxf"], "mount_scan_blacklist": ["tmp"], "mount_scan_create_proxies": false,
        "mount_scan_create_editing_proxies": true, "server_id": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
        "users": [{"username": "bo", "access": true}], "inherited_users": [{"username": "cy"}],
        "groups": [{"groupname": "g", "access": false}], "user_mountable": true, "proxy_directory": "px",
        "items_count": 3, "qlm_users": [{"username": "q", "readonly": true}], "proxy_link_type": "copy",
        "access_level": "edit", "capabilities": {"scan": true, "upload": true}})";
    // The second member has no name, and both give their type as text and not as a number.
    const QByteArray collection = R"({"asset_collection_id": 3, "asset_collection_uuid":
        "d0d0d0d0-0000-4000-8000-000000000001", "name": "Selects",
        "members": [{"asset_id": 7, "type": "clip", "name": "A001"}, {"asset_id": 9, "type": "sequence"}]})";

    // An exempt key need not be in the body: identity_source for the user and default_directory
    // for the media space are listed without a sample value. Code that walks these lists must
    // allow for a key it does not find.
    return {
        make<UserData>("user", user, {{"thumbnail", "thumbnail_path"}},
                       {"user_id", "groups", "identity_source", "is_password_changeable"}),
        make<MediaSpaceData>("media space", space, {},
                             {"mediaspace_id", "uuid", "mount_type", "vendor", "type_vendor_id", "project_type",
                              "default_directory", "capabilities", "proxy_link_type", "proxy_directory",
                              "server_id", "user_mountable", "qlm_users", "access_level", "items_count",
                              "users", "inherited_users", "groups"}),
        make<AssetCollectionData>("asset collection", collection, {}, {"asset_collection_id"}),
    };
}

} // namespace RecordCases
