// Media spaces: reading and writing the full and the storage form, structure types,
// access entries, the database readers' constructor and the masking of credentials.

#include "../support/messagelog.h"

#include "data/mediaspacedata.h"
#include "data/secretfield.h"
#include "data/storagekind.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Kelm;

namespace {

// Broken JSON gives a null document and so an empty map. A typing error in a body therefore acts
// like {} and does not fail by itself.
QVariantMap map(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Reads the body into a default record and ignores the result of fromJSON(). The record keeps the
// marks that reading sets, which is why tests that depend on a known state call clearModified() or
// markModified() first.
MediaSpaceData read(const char *json)
{
    MediaSpaceData space;
    space.fromJSON(map(json));
    return space;
}

} // namespace

class TestMediaSpaceData : public QObject
{
    Q_OBJECT

private slots:
    void structureTypes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        // Null and a missing key are different things: null chooses type 7, written as "none",
        // while a missing key leaves 0, written as "invalid".
        QTest::newRow("null") << QByteArray(R"({"project_type": null})") << 7 << "none";
        QTest::newRow("missing") << QByteArray(R"({})") << 0 << "invalid";
        // With this mount type "none" is not kept but replaced by 8. The written name differs from
        // the one that was read, so the way back has to understand it too.
        QTest::newRow("isis none") << QByteArray(R"({"mount_type": "isis", "project_type": "none"})") << 8
                                   << "avidisis";
        // This name is accepted on reading but not written again: it ends up as the same 7 as null
        // does.
        QTest::newRow("third party") << QByteArray(R"({"project_type": "thirdparty"})") << 7 << "none";
        // The editing-system project types must survive a write and a read.
        QTest::newRow("avid") << QByteArray(R"({"project_type": "avid"})") << 9 << "avid";
        QTest::newRow("finalcut") << QByteArray(R"({"project_type": "finalcut"})") << 10 << "finalcut";
        QTest::newRow("premiere") << QByteArray(R"({"project_type": "premiere"})") << 11 << "premiere";
        QTest::newRow("othernle") << QByteArray(R"({"project_type": "othernle"})") << 12 << "othernle";
        QTest::newRow("managed") << QByteArray(R"({"project_type": "managed"})") << 2 << "managed";
    }
    void structureTypes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, type);
        QFETCH(QString, written);
        const MediaSpaceData space = read(body.constData());
        QCOMPARE(space.projectType(), type);
        const QVariantMap json = space.toJSON().toMap();
        QCOMPARE(json.value("project_type").toString(), written);
        // A second record reads the written body. A name that can be written but not read back
        // would pass the checks above and fail here.
        MediaSpaceData back;
        back.fromJSON(json);
        QCOMPARE(back.projectType(), type);
    }

    void unknownStructureWarns()
    {
        TestSupport::MessageLog log;
        // Both names give 0, but the log must hold one warning: "invalid" is the proper name of 0,
        // while "weird" is unknown.
        QCOMPARE(MediaSpaceData::typeFromName("weird"), 0);
        QCOMPARE(MediaSpaceData::typeFromName("invalid"), 0);
        QCOMPARE(log.warnings(), QStringList{"Unknown media space structure type: \"weird\""});
        // The display name depends on both arguments: type 8 has one name when the first argument
        // is 1 and another when it is 2.
        QCOMPARE(MediaSpaceData::typeDisplayName(1, 8), QStringLiteral("ISIS/NEXIS"));
        QCOMPARE(MediaSpaceData::typeDisplayName(2, 8), QStringLiteral("SMB Mediaspace"));
    }

    void flagsAndDefaults()
    {
        // The body does not mention browse; the mount type turns it on. A value derived like this
        // is not marked, so it is not sent as though somebody had changed it. An explicit null
        // below counts as not given.
        MediaSpaceData space = read(R"({"mount_type": "quillmere"})");
        QVERIFY(space.browse());
        QVERIFY(!space.isFieldModified(MediaSpaceData::BrowseField));
        space = read(R"({"mount_type": "quillmere", "browse": null})");
        QVERIFY(space.browse());
        QVERIFY(!space.isFieldModified(MediaSpaceData::BrowseField));

        // archive is derived from the mount type as well, and the modified form must not contain
        // it.
        space = read(R"({"mount_type": "glacier"})");
        QVERIFY(space.archive());
        QVERIFY(!space.toJSON(SystemData::ModifiedOnly).toMap().contains("archive"));

        // The empty text is replaced by "unknown", but the key was there, so the field is marked.
        space = read(R"({"mount_last_state": ""})");
        QCOMPARE(space.mountLastState(), QStringLiteral("unknown"));
        QVERIFY(space.isFieldModified(MediaSpaceData::MountLastStateField));
    }

    void mountFigures()
    {
        // Just the figure that was read is sent: the size goes out and the used bytes stay away,
        // instead of appearing as 0.
        MediaSpaceData space = read(R"({"mount_type": "quillmere", "mount_size_bytes": 5})");
        QVariantMap json = space.toJSON(SystemData::ModifiedOnly).toMap();
        QCOMPARE(json.value("mount_size_bytes").toULongLong(), 5ULL);
        QVERIFY(!json.contains("mount_used_bytes"));
        // Size figures depend on the mount type: for this one the same 5 is not written even in
        // the full form.
        space = read(R"({"mount_type": "s3", "mount_size_bytes": 5})");
        QVERIFY(!space.toJSON().toMap().contains("mount_size_bytes"));
    }

    void alwaysWrittenKeys()
    {
        MediaSpaceData space = read(R"({"mount_type": "smb", "name": "n"})");
        // With the marks gone, what is left are the eight keys that this form writes regardless.
        // name was read too, but it needs a mark and so is missing from the list.
        space.clearModified();
        const QStringList keys = space.toJSON(SystemData::ModifiedOnly).toMap().keys();
        QCOMPARE(keys, (QStringList{"capabilities", "default_directory", "mediaspace_id", "mount_type",
                                    "project_type", "proxy_link_type", "type_vendor_id", "uuid"}));
    }

    void defaultRecord()
    {
        // Unset values are written as defaults instead of being left out: "unknown" for the state
        // and the link type, and -1 for the id. Whoever reads the body must not take these for
        // real settings.
        const QVariantMap json = MediaSpaceData().toJSON().toMap();
        QCOMPARE(json.value("default_directory").toMap(),
                 (QVariantMap{{"wrapper", "unknown"}, {"directory", ""}}));
        QCOMPARE(json.value("mount_last_state").toString(), QStringLiteral("unknown"));
        QCOMPARE(json.value("proxy_link_type").toString(), QStringLiteral("unknown"));
        QCOMPARE(json.value("uuid").toString(), QStringLiteral("00000000-0000-0000-0000-000000000000"));
        QCOMPARE(json.value("mediaspace_id").toInt(), -1);
    }

    void accessEntries()
    {
        // access has three states in JSON: true is Edit, false is Browse, and a missing key is
        // None. The lone map is read as a list of one.
        MediaSpaceData space = read(R"({"users": {"username": "ann", "access": true}})");
        QCOMPARE(space.users().size(), 1);
        QCOMPARE(space.users().first().access, int(PolicyEntry::Edit));
        space.markModified(MediaSpaceData::UsersField);
        // The flags choose the shape of the list. UserNames gives bare names, UserEntries gives
        // maps with the access, the names win when both are set, and without a flag the key is
        // left out.
        QCOMPARE(space.toJSON(SystemData::UserNames).toMap().value("users").toStringList(), QStringList{"ann"});
        QCOMPARE(space.toJSON(SystemData::UserNames | SystemData::UserEntries).toMap().value("users").toStringList(),
                 QStringList{"ann"});
        QCOMPARE(space.toJSON(SystemData::UserEntries).toMap().value("users").toList(),
                 (QVariantList{QVariantMap{{"username", "ann"}, {"access", true}}}));
        QVERIFY(!space.toJSON().toMap().contains("users"));

        // A bare name has no room for a level, so the name form lists neither the Browse user nor
        // the one without access.
        space.setUsers({UserPolicyEntry("bo", PolicyEntry::Browse), UserPolicyEntry("cy", PolicyEntry::None)});
        QCOMPARE(space.toJSON(SystemData::UserNames).toMap().value("users").toStringList(), QStringList());

        // No access written and read back stays no access.
        const QVariantList written = space.toJSON(SystemData::UserEntries).toMap().value("users").toList();
        // No access is written by leaving the key out. Writing false instead would give the user
        // Browse on the next read.
        QCOMPARE(written.at(1).toMap(), (QVariantMap{{"username", "cy"}}));
        const QList<UserPolicyEntry> back = MediaSpaceData::readUserEntries(written);
        QCOMPARE(back.at(0).access, int(PolicyEntry::Browse));
        QCOMPARE(back.at(1).access, int(PolicyEntry::None));

        space = read(R"({"groups": [{"groupname": "g", "access": false}], "inherited_users": []})");
        space.markModified(MediaSpaceData::GroupsField);
        QCOMPARE(space.groups().first().access, int(PolicyEntry::Browse));
        QVERIFY(space.groups().first().isGroup());
        QCOMPARE(space.toJSON(SystemData::Groups).toMap().value("groups").toList().first().toMap().value("groupname"),
                 QVariant("g"));
        // A level outside the known ones prints as "none" instead of failing. Names are compared
        // with their case, so "Edit" is not recognised and gives 0.
        QCOMPARE(PolicyEntry::accessToString(7), QStringLiteral("none"));
        QCOMPARE(PolicyEntry::accessFromString("Edit"), 0);
    }

    void proxyLinks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("directory");
        // Without a proxy_link_type the link type follows from the rest of the body: 1 for this
        // one, 0 for the read-only and the s3 ones, and 2 for the smb ones at the end.
        QTest::newRow("managed") << QByteArray(R"({"mount_type": "quillmere", "project_type": "managed"})") << 1 << "";
        QTest::newRow("readonly avidmxf")
            << QByteArray(R"({"mount_type": "quillmere", "project_type": "avidmxf", "readonly": true})") << 0 << "";
        QTest::newRow("s3") << QByteArray(R"({"mount_type": "s3"})") << 0 << "";
        // A link type given in the body beats the derived one: s3 alone would give 0, but "COPY"
        // gives 2, and its capitals are accepted.
        QTest::newRow("given") << QByteArray(R"({"mount_type": "s3", "proxy_link_type": "COPY",
                                                "proxy_directory": "px"})") << 2 << "px";
        // The folder has to be a single name. This path would lead out of the space, so it is left
        // empty, while the rest of the body is still read.
        QTest::newRow("escaping folder refused")
            << QByteArray(R"({"mount_type": "smb", "proxy_directory": "../../etc"})") << 2 << "";
        // A nested path is refused as well, although it would stay inside the space.
        QTest::newRow("nested folder refused")
            << QByteArray(R"({"mount_type": "smb", "proxy_directory": "a/b"})") << 2 << "";
    }
    void proxyLinks()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, link);
        QFETCH(QString, directory);
        TestSupport::MessageLog log;
        const MediaSpaceData space = read(body.constData());
        QCOMPARE(space.proxyLinkType(), link);
        QCOMPARE(space.proxyDirectory(), directory);
        // The body itself tells whether a warning is due, because just the two refused rows
        // contain a slash. A new row with a slash in some other key would wrongly expect one.
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("refused proxy directory")), body.contains("/"));
    }

    void setMountTypeSetsProxyFolder()
    {
        MediaSpaceData space;
        // Choosing the mount type also sets the proxy folder and the link type, and changing it to
        // s3 empties the folder again. As the last check shows, none of this sets a mark.
        space.setMountType(SMBStorage);
        QCOMPARE(space.proxyDirectory(), QStringLiteral(".kelm_proxies"));
        QCOMPARE(space.proxyLinkType(), int(MediaSpaceData::Copy));
        space.setMountType(S3Storage);
        QVERIFY(space.proxyDirectory().isEmpty());
        QVERIFY(!space.isModified());
    }

    void validity()
    {
        MediaSpaceData space;
        // An id by itself does not make a record valid. 0 is a usable id, though: the record
        // becomes valid further down while the id is still 0.
        space.setMediaSpaceID(0);
        QVERIFY(!space.isValid());
        space.setMountType(LocalStorage);
        space.setLocalPath("/srv/media");
        // A local path says nothing without the server it is on, so a local space also needs the
        // server id.
        QVERIFY(!space.isValid());
        space.setServerID(QUuid::createUuid());
        QVERIFY(space.isValid());
        space.setMediaSpaceID(3);
        space.setMountType(SMBStorage);
        QVERIFY(space.isValid());
        QVERIFY(space.isExternalStorage());
    }

    void valueConstructor()
    {
        // The constructor replaces NoStructure for this mount type, just as reading does in
        // structureTypes(), and fills the empty description with a default text.
        const MediaSpaceData isis(5, QUuid::createUuid(), "i", ISISStorage, MediaSpaceData::NoStructure, "", {}, {},
                                  false, false, true, 0, 0, {}, "ok", {}, true, {}, {}, true, true, false);
        QCOMPARE(isis.projectType(), int(MediaSpaceData::AvidISIS));
        QCOMPARE(isis.description(), QStringLiteral("Avid Mediaspace"));
        QCOMPARE(isis.capabilities(), 251);

        // For this mount type the constructor turns archive on and leaves scanning and proxy
        // creation off. The latter is marked, so a modified form can carry it. A description that
        // was given, here "d", is kept.
        const MediaSpaceData glacier(0, QUuid(), "g", GlacierStorage, 0, "d", {}, {}, false, false, true, 0, 0, {},
                                     "", {}, true, {}, {}, true, true, false);
        QVERIFY(glacier.archive());
        QVERIFY(!glacier.mountScanEnabled());
        QVERIFY(!glacier.scanCreatesProxies());
        QVERIFY(glacier.isFieldModified(MediaSpaceData::CreateProxiesField));
        QCOMPARE(glacier.description(), QStringLiteral("d"));

        // The quota is worked out from the size: 5368709120 divided by 1073741824, which is 1024
        // to the power of 3, is exactly 5. The structure type is copied into the credentials as
        // its text name.
        const MediaSpaceData shared(1, QUuid(), "q", QuillmereStorage, MediaSpaceData::Managed, "", {}, {}, false,
                                    false, true, 5368709120LL, 0, {}, "", {}, true, {}, {}, true, true, false);
        QCOMPARE(shared.credentials().quillmere.quotaInGB, 5);
        QCOMPARE(shared.credentials().quillmere.structureType, QStringLiteral("managed"));
        QCOMPARE(shared.proxyDirectory(), QStringLiteral(".kelm_proxies"));
    }

    void settersMark()
    {
        MediaSpaceData space;
        // Setting the value it already has is no change. The second argument true marks the field
        // even so.
        space.setIsPublic(false);
        QVERIFY(!space.isModified());
        space.setIsPublic(false, true);
        QVERIFY(space.isFieldModified(MediaSpaceData::IsPublicField));

        SiteData site;
        site.setName("n");
        space.clearModified();
        // The site is compared by its id: the new name is stored at once, but the field is marked
        // only after the id has changed to 4.
        space.setSite(site);
        QCOMPARE(space.site().name(), QStringLiteral("n"));
        QVERIFY(!space.isModified());
        site.setSiteID(4);
        space.setSite(site);
        QVERIFY(space.isFieldModified(MediaSpaceData::SiteField));

        QuillmereCredentials credentials;
        space.clearModified();
        // Default credentials equal those of a new space, so this leaves no mark; the user name
        // added next makes the difference.
        space.setCredentials(credentials);
        QVERIFY(!space.isModified());
        credentials.username = "u";
        space.setCredentials(credentials);
        QVERIFY(space.isFieldModified(MediaSpaceData::CredentialsField));
        // The structure type also exists as text inside the credentials, and the setter has to
        // keep both in step.
        space.setProjectType(MediaSpaceData::Universal);
        QCOMPARE(space.credentials().quillmere.structureType, QStringLiteral("universal"));
    }

    void credentialsAndStorageForm()
    {
        const MediaSpaceData space = read(R"({"mount_type": "smb", "name": "n", "uuid": "12345678-1234-1234-1234-123456789abc",
            "credentials": {"smb_user": "u", "smb_pass": "hunter2"}, "vendor": "qnap"})");
        QVariantMap full = space.toJSON().toMap();
        QCOMPARE(full.value("credentials").toMap().value("smb_pass").toString(), QStringLiteral("hunter2"));
        // Mount type and vendor are joined with a colon into one key, while the storage form below
        // keeps them as two.
        QCOMPARE(full.value("type_vendor_id").toString(), QStringLiteral("smb:qnap"));
        // The storage form is a fixed selection of keys: ItemsCount adds nothing to it, and the
        // media space id is not part of it.
        const QVariantMap storage = space.toJSON(SystemData::StorageForm | SystemData::ItemsCount).toMap();
        QCOMPARE(storage.keys(), (QStringList{"credentials", "mount_type", "name", "project_type", "readonly",
                                              "uuid", "vendor"}));
        QCOMPARE(storage.value("credentials").toMap().value("smb_pass").toString(), QStringLiteral("hunter2"));

        MediaSpaceData browseOnly = space;
        // With the Browse level the normal form drops the credentials, but the storage form still
        // contains them. Which flag a caller passes therefore decides whether the receiver sees
        // them.
        browseOnly.setAccessLevel(PolicyEntry::Browse);
        QVERIFY(!browseOnly.toJSON().toMap().contains("credentials"));
        QVERIFY(browseOnly.toJSON(SystemData::StorageForm).toMap().contains("credentials"));
        QCOMPARE(browseOnly.toJSON().toMap().value("access_level").toString(), QStringLiteral("browse"));
    }

    void noSecretInDisplayForms()
    {
        MediaSpaceData space = read(R"({"mount_type": "quillmere", "name": "n",
            "credentials": {"username": "u", "password": "hunter2"}})");
        const QVariantMap masked = space.toJSON(SystemData::MaskSecrets).toMap();
        QCOMPARE(masked.value("credentials").toMap().value("password").toString(), SecretMask::mask());
        // Masking has to win over the storage form, which by itself writes the password as it is.
        QCOMPARE(space.toJSON(SystemData::MaskSecrets | SystemData::StorageForm)
                     .toMap().value("credentials").toMap().value("password").toString(),
                 SecretMask::mask());
        TestSupport::MessageLog log;
        qDebug() << space;
        qWarning() << space;
        // The count proves that both lines were caught. Without it, the search for the password
        // would also succeed on an empty log.
        QCOMPARE(log.texts().size(), 2);
        QVERIFY(!log.texts().join('\n').contains(QLatin1String("hunter2")));
        QVERIFY(log.texts().first().contains(QLatin1String("******")));

        // The masked form sent back to the record changes nothing.
        space.fromJSON(masked);
        // The reader has to recognise the mask. Otherwise a form that was displayed and then saved
        // would replace the password with asterisks.
        QCOMPARE(space.credentials().quillmere.password, QStringLiteral("hunter2"));
    }

    void misc()
    {
        MediaSpaceData space = read(R"({"mount_type": "local", "removable": true, "local_path": "/m",
            "server_id": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "user_mountable": false, "items_count": 9,
            "qlm_users": [{"username": "q", "readonly": true}, {"readonly": false}], "access_level": "edit",
            "capabilities": {"scan": true}, "vendor": null})");
        QVERIFY(space.removable());
        QVERIFY(!space.userMountable());
        // A null vendor is read as 0 and does not make the read fail.
        QCOMPARE(space.vendor(), 0);
        QVariantMap json = space.toJSON(SystemData::ItemsCount).toMap();
        QCOMPARE(json.value("items_count").toInt(), 9);
        QCOMPARE(json.value("local_path").toString(), QStringLiteral("/m"));
        QCOMPARE(json.value("server_id").toString(), QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));
        // The second entry came without a user name and goes out without one, not with an empty
        // text.
        QCOMPARE(json.value("qlm_users").toList().at(1).toMap(), (QVariantMap{{"readonly", false}}));
        QCOMPARE(json.value("access_level").toString(), QStringLiteral("edit"));
        // In JSON the capabilities are an object of named flags, while capabilities() returns them
        // as one number, as in valueConstructor().
        QCOMPARE(json.value("capabilities").toMap().value("scan").toBool(), true);
        // An empty server id is not an order to clear: the one read before stays.
        space.fromJSON(map(R"({"server_id": ""})"));
        QVERIFY(!space.serverID().isNull());
        // The default is true, so the false checked above must have come from the body.
        QVERIFY(MediaSpaceData().userMountable());
    }
};

// Starts the tests with a QCoreApplication, so code added here must not depend on a window system.
QTEST_GUILESS_MAIN(TestMediaSpaceData)
#include "tst_mediaspacedata.moc"
