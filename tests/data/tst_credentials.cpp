// Storage credentials: the back-end groups, the AWS accounts, the shared-storage
// and SMB groups, the set's dispatch by storage kind, and the masking of secrets.

#include "../support/messagelog.h"

#include "data/chunkgroupdata.h"
#include "data/credentialsset.h"
#include "data/secretfield.h"
#include "data/storagekind.h"
#include "util/httplogmask.h"
#include "util/json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

using namespace Kelm;

namespace {

// Text that is not a JSON object gives an empty map and no error, so a typing slip in a test body
// reads like "{}".
QVariantMap map(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// Turns a value into JSON text, both for failure messages and for searching a whole body at once.
QString text(const QVariant &value)
{
    return QString::fromUtf8(Util::JSON::toJson(value));
}

// Every group with its secret keys; each secret gets a value of its own.
struct SecretCase {
    // The kind selects the credentials group. Several kinds can lead to one group, as SMBStorage
    // and RVXStorage do.
    int kind;
    // Matters to the generic S3 group, whose host depends on the vendor; the other rows pass 0.
    int vendor;
    QStringList secretKeys;
};

// The display-form test covers exactly the rows of this table, so a new group with a secret needs
// a row here. Generic S3 appears twice because one vendor derives its host from the region and the
// plain form reads it from the body.
const SecretCase kSecretCases[] = {
    {QuillmereStorage, 0, {"password"}},
    {SMBStorage, 0, {"smb_pass"}},
    {RVXStorage, 0, {"smb_pass"}},
    {ISISStorage, 0, {"isis_pass"}},
    {S3Storage, 0, {"aws_secret_key_id"}},
    {GlacierStorage, 0, {"aws_secret_key_id"}},
    {StorageDNAStorage, 0, {"auth_key"}},
    {GenericS3Storage, 0, {"secret"}},
    {GenericS3Storage, WasabiVendor, {"secret"}},
    {ObjectMatrixStorage, 0, {"password"}},
    {XenDataStorage, 0, {"password"}},
    {BlackPearlStorage, 0, {"secret"}},
    {ArchiwareStorage, 0, {"password"}},
    {AzureSMBStorage, 0, {"password"}},
    {BackblazeStorage, 0, {"access_key"}},
    {MassStoreStorage, 0, {"massstore_pass"}},
    {HarmonicStorage, 0, {"password"}},
    {StorIQOneStorage, 0, {"password", "apikey"}},
};

// The region is there for the vendor that builds its host from it; a body without one would be
// refused with a warning. Each secret contains its kind and key, so a value that lands in the
// wrong field is noticed, and all start with "Secret-", which the test searches for.
QVariantMap secretBody(const SecretCase &c)
{
    QVariantMap body{{"region", "eu-central-1"}, {"username", "u"}};
    for (const QString &key : c.secretKeys)
        body.insert(key, QStringLiteral("Secret-%1-%2").arg(c.kind).arg(key));
    return body;
}

} // namespace

// Most groups are tested through CredentialsSet, which picks the group by storage kind, and some
// directly where a rule belongs to one group. A group is usually read from JSON, written again and
// compared by key, because the written keys are what the server gets.
class TestCredentials : public QObject
{
    Q_OBJECT

private slots:
    void secretsMaskedInEveryDisplayForm_data()
    {
        QTest::addColumn<int>("index");
        // The vendor is part of the row name since generic S3 occurs twice with the same kind.
        for (int i = 0; i < int(std::size(kSecretCases)); ++i)
            QTest::addRow("%s vendor %d", qPrintable(storageKindToString(kSecretCases[i].kind)),
                          kSecretCases[i].vendor)
                << i;
    }
    void secretsMaskedInEveryDisplayForm()
    {
        QFETCH(int, index);
        const SecretCase &c = kSecretCases[index];
        CredentialsSet set;
        set.fromJSON(secretBody(c), c.kind, c.vendor);

        // Both forms come from the same set, so any difference between them is due to the
        // MaskSecrets flag.
        const QVariantMap plain = set.toJSON(c.kind, c.vendor, 0).toMap();
        const QVariantMap masked = set.toJSON(c.kind, c.vendor, SystemData::MaskSecrets).toMap();
        // Searching the whole text also finds a secret that is nested or written under an
        // unexpected key.
        QVERIFY(!text(masked).contains(QLatin1String("Secret-")));
        for (const QString &key : c.secretKeys) {
            // The body for the storage server carries the secret; every group masks alike.
            QCOMPARE(plain.value(key).toString(), QStringLiteral("Secret-%1-%2").arg(c.kind).arg(key));
            QCOMPARE(masked.value(key).toString(), SecretMask::mask());
        }

        // A masked form read back means "unchanged", never a new secret.
        set.fromJSON(masked, c.kind, c.vendor);
        // Comparing the complete maps shows that reading the mask kept the secret and that no
        // other field changed on the way.
        QCOMPARE(set.toJSON(c.kind, c.vendor, 0).toMap(), plain);

        // The records and the HTTP log share one list of secret names: every key a
        // group masks is on it, so the body sent to the server logs masked too.
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            if (masked.value(it.key()) != it.value())
                QVERIFY2(HttpLog::isSecretName(it.key().toLatin1()), qPrintable(it.key()));
        }
        const QByteArray logged = HttpLog::body(Util::JSON::toJson(plain));
        QVERIFY2(!logged.contains("Secret-"), logged.constData());
    }

    void maskHidesEmptySecrets()
    {
        // An empty secret shows the same mask as a filled one, so the display form does not tell
        // whether a password is set.
        QCOMPARE(QuillmereCredentials().toJSON(SystemData::MaskSecrets).toMap().value("password").toString(),
                 SecretMask::mask());
        // This group takes the vendor as its first argument and the flags as its second.
        QCOMPARE(GenericS3Credentials().toJSON(0, SystemData::MaskSecrets).toMap().value("secret").toString(),
                 SecretMask::mask());
        QCOMPARE(Aws::Credentials().toJSON(SystemData::MaskSecrets).toMap().value("aws_secret_key_id").toString(),
                 SecretMask::mask());
        // Without the flag an empty secret stays empty, so the mask never reaches a body meant for
        // the server.
        QVERIFY(Aws::Credentials().toJSON(0).toMap().value("aws_secret_key_id").toString().isEmpty());
    }

    // Every group read again: a key the body leaves out overwrites its field (empty
    // text, 0, the null address), so nothing of an earlier read stays behind; the
    // exceptions are the ones each group names (kept shared-storage settings, the
    // SMB legacy form, the SAN drive letter, BlackPearl's two defaults), and a
    // masked secret read back, which means "unchanged".
    void credentialGroupsReadAgain_data()
    {
        // Each row reads two bodies into one group. The first fills the fields with values that
        // differ from their defaults, so that anything wrongly kept after the second read shows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected"); // the keys compared after the second read

        const char *smb = R"({"smb_host": "10.0.0.2", "smb_share": "s", "smb_user": "u", "smb_pass": "p",
                              "smb_nounix": true, "smb_version": "3.0", "smb_sec": "ntlm", "smb_domain": "D"})";
        const char *flashNet =
            R"({"flashnet_caller": "c", "flashnet_host": "h", "flashnet_port": 1, "flashnet_group": "g"})";
        const char *isis = R"({"isis_user": "u", "isis_pass": "p", "isis_workspace": "w", "isis_host": "h",
                               "isis_ip": "10.0.0.1"})";
        // Four groups' common keys in one body: each group takes those it knows, and the rows
        // compare only the keys that belong to theirs.
        const char *fourTexts = R"({"username": "u", "password": "p", "host": "h", "share": "s", "vault": "v"})";
        // User name, password, structure type, quota and ewc survive a body without them. The
        // maintenance mode and the linked bucket keys do not: they go back to false and null.
        QTest::newRow("shared storage") << int(QuillmereStorage)
            << R"({"username": "u", "password": "p", "structure_type": "managed", "quota_in_gb": 5, "ewc": true,
                   "is_in_maintenance_mode": true, "linked_bucket_name": "n", "linked_bucket_region": "r",
                   "linked_bucket_access_role_ro": "ro", "linked_bucket_access_role_rw": "rw",
                   "linked_bucket_access_role_notification": "no", "linked_bucket_local_path": "lp",
                   "linked_bucket_prefix": "pre", "linked_bucket_from_list": "fl"})"
            << "{}"
            << R"({"username": "u", "password": "p", "structure_type": "managed", "quota_in_gb": 5, "ewc": true,
                   "is_in_maintenance_mode": false, "linked_bucket_name": null, "linked_bucket_region": null,
                   "linked_bucket_access_role_ro": null, "linked_bucket_access_role_rw": null,
                   "linked_bucket_access_role_notification": null, "linked_bucket_local_path": null,
                   "linked_bucket_prefix": null, "linked_bucket_from_list": null})";
        // One linked key does not keep the others alive. The local path reads as null here
        // although a fresh record writes "." for it, as sharedStorageDefaults() shows.
        QTest::newRow("shared storage one linked key") << int(QuillmereStorage)
            << R"({"is_in_maintenance_mode": true})" << R"({"linked_bucket_name": "lb"})"
            << R"({"linked_bucket_name": "lb", "linked_bucket_local_path": null, "is_in_maintenance_mode": false})";
        // With no version or security given, the written text is "default" and not null.
        QTest::newRow("smb") << int(SMBStorage) << smb << "{}"
            << R"({"smb_host": null, "smb_share": null, "smb_user": null, "smb_pass": null, "smb_nounix": false,
                   "smb_version": "default", "smb_sec": "default", "smb_domain": null})";
        // A cifs_ key switches the read to the legacy form. That form replaces the host, share,
        // user and password, here with nothing but a host, and leaves the unix flag, version,
        // security and domain as they were.
        QTest::newRow("smb legacy form") << int(RVXStorage) << smb << R"({"cifs_host": "10.0.0.3"})"
            << R"({"smb_host": "10.0.0.3", "smb_share": null, "smb_user": null, "smb_pass": null, "smb_nounix": true,
                   "smb_version": "3.0", "smb_sec": "ntlm", "smb_domain": "D"})";
        QTest::newRow("flashnet") << int(FlashNetStorage) << flashNet << "{}"
            << R"({"flashnet_caller": null, "flashnet_host": null, "flashnet_port": 0, "flashnet_group": null})";
        // One sgl_ key is enough for the legacy form; the fields it does not name are emptied like
        // in the current form.
        QTest::newRow("flashnet legacy keys") << int(FlashNetStorage) << flashNet << R"({"sgl_host": "old"})"
            << R"({"flashnet_caller": null, "flashnet_host": "old", "flashnet_port": 0, "flashnet_group": null})";
        QTest::newRow("isis") << int(ISISStorage) << isis << "{}"
            << R"({"isis_user": null, "isis_pass": null, "isis_workspace": null, "isis_host": null, "isis_ip": null})";
        // Only the masked password keeps its value "p"; user and host are missing from the body
        // and so become empty.
        QTest::newRow("isis masked secret") << int(ISISStorage) << isis << R"({"isis_pass": "******"})"
            << R"({"isis_user": null, "isis_pass": "p", "isis_host": null})";
        QTest::newRow("storagedna") << int(StorageDNAStorage)
            << R"({"project_name": "p", "dna_eveolution_host": "h", "auth_key": "k"})" << "{}"
            << R"({"project_name": null, "dna_eveolution_host": null, "auth_key": null})";
        // The test passes vendor 0, so the host comes from the body and a missing one ends as
        // null.
        QTest::newRow("generic s3") << int(GenericS3Storage)
            << R"({"key": "k", "secret": "s", "bucket": "b", "region": "r", "host": "h", "port": 5,
                   "legacy_bucket_spec": true})" << "{}"
            << R"({"key": null, "secret": null, "bucket": null, "region": null, "host": null, "port": 0,
                   "legacy_bucket_spec": false})";
        QTest::newRow("object matrix") << int(ObjectMatrixStorage) << fourTexts << "{}"
            << R"({"username": null, "password": null, "host": null, "vault": null})";
        // A body with just a host replaces that field and clears the rest, the port to 0.
        QTest::newRow("xendata") << int(XenDataStorage)
            << R"({"username": "u", "password": "p", "host": "h", "share_name": "s", "port": 9})" << R"({"host": "x"})"
            << R"({"username": null, "password": null, "host": "x", "share_name": null, "port": 0})";
        // The first body uses false and 5, the opposite of the defaults true and 60, so a value
        // kept by mistake could not pass for a default.
        QTest::newRow("blackpearl") << int(BlackPearlStorage)
            << R"({"access_key": "a", "secret": "s", "host": "h", "port": 5, "bucket": "b", "https": false,
                   "retry_timeout_minutes": 5})" << "{}"
            << R"({"access_key": null, "secret": null, "host": null, "port": 0, "bucket": null, "https": true,
                   "retry_timeout_minutes": 60})";
        QTest::newRow("archiware") << int(ArchiwareStorage)
            << R"({"username": "u", "password": "p", "host": "h", "archive_plan_id": "a", "client_name": "c"})" << "{}"
            << R"({"username": null, "password": null, "host": null, "archive_plan_id": null, "client_name": null})";
        QTest::newRow("nfs") << int(NFSStorage) << R"({"nfs_share": "s", "nfs_host": "10.0.0.4"})" << "{}"
            << R"({"nfs_share": null, "nfs_host": null})";
        QTest::newRow("azure smb") << int(AzureSMBStorage) << fourTexts << "{}"
            << R"({"username": null, "password": null, "host": null, "share": null})";
        QTest::newRow("harmonic") << int(HarmonicStorage) << fourTexts << R"({"share": "t"})"
            << R"({"username": null, "password": null, "host": null, "share": "t"})";
        QTest::newRow("backblaze") << int(BackblazeStorage)
            << R"({"account_id": "a", "access_key": "k", "bucket": "b"})" << "{}"
            << R"({"account_id": null, "access_key": null, "bucket": null})";
        // The path is cleared as usual, but the drive letter stays until a body names another one.
        QTest::newRow("generic san") << int(GenericSANStorage) << R"({"path": "p", "windows_letter": "X"})" << "{}"
            << R"({"path": null, "windows_letter": "X"})";
        QTest::newRow("massstore") << int(MassStoreStorage)
            << R"({"massstore_host": "h", "massstore_port": 7, "massstore_storage_location": "l",
                   "massstore_user": "u", "massstore_pass": "p"})" << R"({"massstore_user": "m"})"
            << R"({"massstore_host": null, "massstore_port": 0, "massstore_storage_location": null,
                   "massstore_user": "m", "massstore_pass": null})";
        // An absent pool is null and not 0, so 0 is not mistaken for "no pool".
        QTest::newRow("storiqone") << int(StorIQOneStorage)
            << R"({"username": "u", "password": "p", "host": "h", "apikey": "k", "pool": 7})" << "{}"
            << R"({"username": null, "password": null, "host": null, "apikey": null, "pool": null})";
    }
    void credentialGroupsReadAgain()
    {
        QFETCH(int, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        // The same set takes both reads; a fresh one for the second body could not show leftovers.
        CredentialsSet set;
        QVERIFY(set.fromJSON(map(first.toUtf8().constData()), kind, 0));
        QVERIFY(set.fromJSON(map(second.toUtf8().constData()), kind, 0));
        const QVariantMap written = set.toJSON(kind, 0, 0).toMap();
        const QJsonObject want = QJsonDocument::fromJson(expected.toUtf8()).object();
        // An unparsable expected text would give an empty object, and the loop below would then
        // pass without comparing anything.
        QVERIFY(!want.isEmpty());
        // A key written as JSON null and one left out both read as null here.
        for (auto it = want.constBegin(); it != want.constEnd(); ++it)
            QVERIFY2(QJsonValue::fromVariant(written.value(it.key())) == it.value(),
                     qPrintable(it.key() + QLatin1String(": ") + text(written.value(it.key()))));
    }

    void flashNetLegacyKeys()
    {
        // The two key families are not mixed. Since sgl_ keys are present, the host is "old" and
        // the flashnet_group in the same body is ignored.
        FlashNetCredentials flashNet;
        flashNet.fromJSON(map(R"({"sgl_host": "old", "sgl_port": "12", "flashnet_host": "new",
                                  "flashnet_group": "g"})"));
        QCOMPARE(flashNet.host, QStringLiteral("old"));
        // The port arrives as text and is converted to a number.
        QCOMPARE(flashNet.port, 12);
        QVERIFY(flashNet.group.isEmpty());
        const QVariantMap written = flashNet.toJSON().toMap();
        QCOMPARE(written.value("flashnet_host").toString(), QStringLiteral("old"));
        // The old names are read but never written: a record read in the legacy form goes out
        // under the flashnet_ keys.
        for (const QString &key : written.keys())
            QVERIFY(!key.startsWith(QLatin1String("sgl_")));
    }

    void genericS3Endpoint_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("warns");
        // For vendor 1 the host is "s3.", the region and ".wasabisys.com"; the host in the body
        // plays no part.
        QTest::newRow("wasabi") << 1 << "eu-central-1" << "s3.eu-central-1.wasabisys.com" << false;
        QTest::newRow("wasabi ignores host") << 1 << "us-east-2" << "s3.us-east-2.wasabisys.com" << false;
        // Any region text is fine here, since this vendor takes its host from the body.
        QTest::newRow("other vendor") << 2 << "eu-central-1" << "given.example.org" << false;
        // The region becomes part of a host name, so it must be a plain name. One like "../evil"
        // or "eu/x" is refused with a warning, and the host is left empty instead of falling back
        // to the one in the body.
        QTest::newRow("path in region") << 1 << "../evil" << "" << true;
        QTest::newRow("separator") << 1 << "eu/x" << "" << true;
        QTest::newRow("host in region") << 1 << "x.attacker.org#" << "" << true;
        // No host can be built without a region, so an empty one is refused like a malformed one.
        QTest::newRow("empty region") << 1 << "" << "" << true;
    }
    void genericS3Endpoint()
    {
        QFETCH(int, vendor);
        QFETCH(QString, region);
        QFETCH(QString, host);
        QFETCH(bool, warns);
        TestSupport::MessageLog log;
        GenericS3Credentials s3;
        s3.fromJSON(QVariantMap{{"region", region}, {"host", "given.example.org"}, {"port", "9000"}}, vendor);
        QCOMPARE(s3.host, host);
        // The port is read whether or not the region was accepted.
        QCOMPARE(s3.port, 9000);
        QCOMPARE(s3.toJSON(vendor).toMap().value("host").toString(), host);
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("refused region")), warns);
    }

    void groupWriteRules()
    {
        StorIQOneCredentials storIQ;
        // An unset pool is written as null, while a set one goes out as its number.
        QVERIFY(storIQ.toJSON().toMap().value("pool").isNull());
        storIQ.pool = 7;
        QCOMPARE(storIQ.toJSON().toMap().value("pool").toInt(), 7);

        GenericSANCredentials san;
        // Only the first character counts, so "XYZ" gives X.
        san.fromJSON(map(R"({"windows_letter": "XYZ"})"));
        QCOMPARE(san.windowsLetter, QChar('X'));
        // Empty text holds no letter, so the earlier X stays; only a group that never read one
        // writes the default V.
        san.fromJSON(map(R"({"windows_letter": ""})"));
        QCOMPARE(san.windowsLetter, QChar('X'));
        QCOMPARE(GenericSANCredentials().toJSON().toMap().value("windows_letter").toString(), QStringLiteral("V"));

        ISISCredentials isis;
        // Text that is no address gives the null address, and a JSON null gives an empty user.
        // Both are written as null again, so bad input does not travel back to the server as text.
        isis.fromJSON(map(R"({"isis_ip": "not an address", "isis_user": null})"));
        QVERIFY(isis.address.isNull());
        QVERIFY(isis.user.isEmpty());
        const QVariantMap written = isis.toJSON().toMap();
        QVERIFY(written.value("isis_ip").isNull());
        QVERIFY(written.value("isis_user").isNull());

        XenDataCredentials xen;
        // A port that is not a number becomes 0 and does not make the read fail.
        xen.fromJSON(map(R"({"port": "abc"})"));
        QCOMPARE(xen.port, 0);
    }

    void awsTexts()
    {
        // One log runs through the whole slot, so the warning counts below add up and show which
        // of the calls in between were silent.
        TestSupport::MessageLog log;
        // The display name, an older name and the identifier of one region all lead to the same
        // number.
        for (const char *text : {"US Standard", "N. Virginia", "us-east-1"})
            QCOMPARE(Aws::Region::fromString(text), 1);
        QCOMPARE(Aws::Region::fromString("Frankfurt"), 8);
        QCOMPARE(Aws::Region::fromString("eu-south-1"), 26);
        QVERIFY(log.warnings().isEmpty());
        // Regions are compared with their case: the capital form is unknown, gives 0 and logs the
        // first warning. Services further down ignore case.
        QCOMPARE(Aws::Region::fromString("US-EAST-1"), 0);
        QCOMPARE(log.warnings().size(), 1);
        // Region 0 is written as us-east-1 without a warning, so an account with no known region
        // still has a usable text.
        QCOMPARE(Aws::Region::toString(0, false), QStringLiteral("us-east-1"));
        QCOMPARE(Aws::Region::toString(0, true), QStringLiteral("N. Virginia"));
        // 27 lies past the highest region number, 26, so it gives the invalid text and the second
        // warning.
        QCOMPARE(Aws::Region::toString(27, true), QStringLiteral("invalid_region"));
        QCOMPARE(log.warnings().size(), 2);
        QCOMPARE(Aws::Service::fromString("GlAcIeR"), 2);
        QCOMPARE(Aws::Service::fromString("S3"), 1);
        // "invalid" is itself a known service text for 0 and is accepted silently, whereas the
        // empty text below gives the same 0 with a warning.
        QCOMPARE(Aws::Service::fromString("invalid"), 0);
        QCOMPARE(log.warnings().size(), 2);
        QCOMPARE(Aws::Service::fromString(""), 0);
        QCOMPARE(log.warnings().size(), 3);
        QCOMPARE(Aws::Service::toString(9), QStringLiteral("invalid"));
    }

    void awsAccounts()
    {
        TestSupport::MessageLog log;
        // A region this client does not know yet goes back to the server as it came.
        Aws::Credentials s3;
        s3.fromJSON(map(R"({"aws_region": "mars-north-1", "aws_access_key_id": "k"})"));
        // The number alone can't hold an unknown region, so its text is kept beside it and used
        // when writing.
        QCOMPARE(s3.region, 0);
        QCOMPARE(s3.toJSON().toMap().value("aws_region").toString(), QStringLiteral("mars-north-1"));
        // A known region replaces the kept text; otherwise the old name would be written again.
        // "Tokyo" is a display name and goes out as the identifier.
        s3.fromJSON(map(R"({"aws_region": "Tokyo"})"));
        QCOMPARE(s3.toJSON().toMap().value("aws_region").toString(), QStringLiteral("ap-northeast-1"));

        Aws::Credentials fresh;
        fresh.fromJSON(QVariantMap());
        QCOMPARE(fresh.toJSON().toMap().value("aws_region").toString(), QStringLiteral("us-east-1"));
        QCOMPARE(fresh.service, int(Aws::Service::S3));

        Aws::AccountCredentials glacier;
        // The service in the body is ignored: this account writes "glacier" whatever it was given.
        glacier.fromJSON(map(R"({"aws_service": "s3", "aws_account_number": "42"})"));
        QCOMPARE(glacier.toJSON().toMap().value("aws_service").toString(), QStringLiteral("glacier"));
        QCOMPARE(glacier.toJSON().toMap().value("aws_account_number").toString(), QStringLiteral("42"));
    }

    // An account read again takes every key from the new body: one left out is
    // empty (the region 0, after the warning, and the S3 service 1), so nothing of
    // the earlier account stays behind. The Glacier account never reads a service;
    // a masked secret read back means "unchanged".
    void awsAccountsReadAgain_data()
    {
        QTest::addColumn<bool>("glacier");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected");
        // Counts the unsupported-region warnings of the second read only: one if the body has no
        // region, none if it names a known one.
        QTest::addColumn<int>("regionWarnings");
        const QString nothing = QStringLiteral("{}");
        QTest::newRow("s3, empty body") << false << nothing
            << R"({"aws_access_key_id": "", "aws_secret_key_id": "", "aws_region": "us-east-1", "aws_service": "s3"})"
            << 1;
        QTest::newRow("s3, secret only") << false << QStringLiteral(R"({"aws_secret_key_id": "s2"})")
            << R"({"aws_access_key_id": "", "aws_secret_key_id": "s2", "aws_region": "us-east-1", "aws_service": "s3"})"
            << 1;
        // The masked secret stays "s" while the access key, missing from the body, is emptied,
        // which shows that the mask protects its own field and nothing else.
        QTest::newRow("s3, masked secret") << false
            << QStringLiteral(R"({"aws_secret_key_id": "******", "aws_region": "Tokyo", "aws_service": "ssm"})")
            << R"({"aws_access_key_id": "", "aws_secret_key_id": "s", "aws_region": "ap-northeast-1", "aws_service": "ssm"})"
            << 0;
        QTest::newRow("glacier, empty body") << true << nothing
            << R"({"aws_account_number": "", "aws_access_key_id": "", "aws_secret_key_id": "", "aws_region": "us-east-1",
                  "aws_service": "glacier"})"
            << 1;
        // The s3 service in this body has no effect, and the account number 42 from the first read
        // is gone.
        QTest::newRow("glacier, key only") << true << QStringLiteral(R"({"aws_access_key_id": "k2", "aws_service": "s3"})")
            << R"({"aws_account_number": "", "aws_access_key_id": "k2", "aws_secret_key_id": "", "aws_region": "us-east-1",
                  "aws_service": "glacier"})"
            << 1;
    }
    void awsAccountsReadAgain()
    {
        QFETCH(bool, glacier);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        QFETCH(int, regionWarnings);
        // The first account names a region this client does not know, which a
        // second body without a region must not keep either.
        const QVariantMap first = map(R"({"aws_account_number": "42", "aws_access_key_id": "k", "aws_secret_key_id": "s",
                                          "aws_region": "mars-north-1", "aws_service": "iam"})");
        QVariantMap written;
        TestSupport::MessageLog log;
        if (glacier) {
            Aws::AccountCredentials account;
            QVERIFY(account.fromJSON(first));
            // The first body has an unknown region and logs a warning of its own; clearing the log
            // keeps it out of the count.
            log.clear();
            QVERIFY(account.fromJSON(map(second.toUtf8().constData())));
            written = account.toJSON(0).toMap();
        } else {
            Aws::Credentials account;
            QVERIFY(account.fromJSON(first));
            // Proves that the first read really changed the service, so finding S3 after an empty
            // body is a reset and not the initial value.
            QCOMPARE(account.service, int(Aws::Service::IAM));
            log.clear();
            QVERIFY(account.fromJSON(map(second.toUtf8().constData())));
            written = account.toJSON(0).toMap();
        }
        const QVariantMap want = map(expected.toUtf8().constData());
        // Equal key lists rule out extra keys as well as missing ones: the account number in the
        // first body must not show up in the plain account.
        QCOMPARE(written.keys(), want.keys());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QVERIFY2(written.value(it.key()).toString() == it->toString(),
                     qPrintable(it.key() + QStringLiteral(": ") + written.value(it.key()).toString()));
        // Only the region warnings are counted, so other messages do not disturb the number.
        QCOMPARE(log.warnings().filter(QStringLiteral("Aws::Region::fromString: unsupported region")).size(),
                 regionWarnings);
    }

    void cloudGroups()
    {
        S3Credentials top;
        // The account keys may lie directly in the group's body or in a nested "credentials" map.
        // If both are there, the nested ones win, as the second record shows.
        top.fromJSON(map(R"({"bucket_name": "b", "aws_access_key_id": "k", "accelerate": true})"));
        QCOMPARE(top.credentials.accessKeyId, QStringLiteral("k"));
        S3Credentials nested;
        nested.fromJSON(map(R"({"aws_access_key_id": "top", "credentials": {"aws_access_key_id": "inner"}})"));
        QCOMPARE(nested.credentials.accessKeyId, QStringLiteral("inner"));
        const QVariantMap flat = top.toJSON().toMap();
        QCOMPARE(flat.value("bucket_name").toString(), QStringLiteral("b"));
        QCOMPARE(flat.value("aws_access_key_id").toString(), QStringLiteral("k"));
        QVERIFY(flat.value("accelerate").toBool());
        // Writing always uses the flat form, also for a body that could have been read from the
        // nested one.
        QVERIFY(!flat.contains("credentials"));

        GlacierCredentials glacier;
        // A true accelerate key overrides the tier in the same body: "bulk" is given, "expedited"
        // is written.
        glacier.fromJSON(map(R"({"retrieval_tier": "bulk", "accelerate": true})"));
        QCOMPARE(glacier.toJSON().toMap().value("retrieval_tier").toString(), QStringLiteral("expedited"));
        GlacierCredentials capital;
        // Tier texts are matched with their case, so "Bulk" is unknown and becomes the standard
        // tier.
        capital.fromJSON(map(R"({"retrieval_tier": "Bulk"})"));
        QCOMPARE(capital.retrievalTier, int(GlacierCredentials::Standard));
        // A number outside the known tiers is written as "default", which keeps a made-up tier
        // from reaching the server.
        capital.retrievalTier = 9;
        QCOMPARE(capital.toJSON().toMap().value("retrieval_tier").toString(), QStringLiteral("default"));
        // The Glacier group only reads accelerate; what it writes is the tier.
        QVERIFY(!capital.toJSON().toMap().contains("accelerate"));
    }

    // A group read again from a body that leaves a key out takes that key's
    // default, not the value of the earlier read.
    void cloudGroupsReadAgain_data()
    {
        QTest::addColumn<bool>("glacier");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("expected"); // the keys compared after the second read

        // Here an empty body resets even the flag: the defaults are an empty bucket name and
        // false.
        QTest::newRow("s3 empty body") << false << R"({"bucket_name": "old", "accelerate": true})" << "{}"
                                       << R"({"bucket_name": "", "accelerate": false})";
        QTest::newRow("s3 account keys only")
            << false << R"({"bucket_name": "old", "accelerate": true})" << R"({"aws_access_key_id": "k"})"
            << R"({"bucket_name": "", "accelerate": false, "aws_access_key_id": "k"})";
        QTest::newRow("glacier empty body") << true << R"({"vault_name": "old", "retrieval_tier": "bulk"})" << "{}"
                                            << R"({"vault_name": "", "retrieval_tier": "standard"})";
        // A false accelerate key does not choose a tier, so the missing tier falls back to
        // standard instead of keeping "bulk".
        QTest::newRow("glacier accelerate off") << true << R"({"retrieval_tier": "bulk"})" << R"({"accelerate": false})"
                                                << R"({"retrieval_tier": "standard"})";
        // An unknown tier resets to standard too, and does not leave the earlier one in place.
        QTest::newRow("glacier unknown tier") << true << R"({"retrieval_tier": "expedited"})"
                                              << R"({"retrieval_tier": "fast"})" << R"({"retrieval_tier": "standard"})";
        QTest::newRow("glacier tier given") << true << R"({"vault_name": "v"})" << R"({"vault_name": "w", "retrieval_tier": "bulk"})"
                                            << R"({"vault_name": "w", "retrieval_tier": "bulk"})";
    }

    void cloudGroupsReadAgain()
    {
        QFETCH(bool, glacier);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        QVariantMap written;
        if (glacier) {
            GlacierCredentials group;
            group.fromJSON(map(first.toUtf8().constData()));
            group.fromJSON(map(second.toUtf8().constData()));
            written = group.toJSON().toMap();
        } else {
            S3Credentials group;
            group.fromJSON(map(first.toUtf8().constData()));
            group.fromJSON(map(second.toUtf8().constData()));
            written = group.toJSON().toMap();
        }
        const QVariantMap want = map(expected.toUtf8().constData());
        // The values are compared as they are, so an absent key does not pass for an empty text or
        // for false.
        for (auto it = want.constBegin(); it != want.constEnd(); ++it)
            QCOMPARE(written.value(it.key()), it.value());
    }

    void chunkGroup()
    {
        ChunkGroupData group;
        // The uuid key is left out while the uuid is null; the other two are written even when
        // unset.
        QCOMPARE(group.toJSON().toMap().keys(), (QStringList{"chunk_group_id", "source"}));
        group.setChunkGroupUuid(QUuid("{e0e0e0e0-0000-4000-8000-000000000003}"));
        // The uuid goes out without the braces it was created with.
        QCOMPARE(group.toJSON().toMap().value("chunk_group_uuid").toString(),
                 QStringLiteral("e0e0e0e0-0000-4000-8000-000000000003"));
        // An empty body clears all three fields, including the uuid set above.
        group.fromJSON(QVariantMap());
        QCOMPARE(group.chunkGroupID(), 0);
        QVERIFY(group.chunkGroupUuid().isNull());
        QVERIFY(group.source().isEmpty());
    }

    void sharedStorageDefaults()
    {
        const QVariantMap written = QuillmereCredentials().toJSON(0).toMap();
        // The whole map is compared, so this also fixes what a fresh record leaves out: of the
        // linked bucket keys only the local path is written. User name and password are null and
        // not empty texts.
        const QVariantMap expected{{"username", QVariant()}, {"password", QVariant()},
                                   {"structure_type", "unmanaged"}, {"quota_in_gb", 100},
                                   {"ewc", false}, {"is_in_maintenance_mode", false},
                                   {"linked_bucket_local_path", "."}};
        QCOMPARE(written, expected);

        QuillmereCredentials c;
        c.smbShare = QStringLiteral("share");
        c.rvxShare = QStringLiteral("rvx");
        // The storage form has a key set of its own, with the shares and the rvx_ keys but without
        // quota, structure type or linked bucket.
        QCOMPARE(c.toJSON(SystemData::StorageForm).toMap().keys(),
                 (QStringList{"password", "rvx_ip", "rvx_path", "rvx_share", "smb_share", "username"}));
        // The servers belong to the share. With the share cleared they are not written, yet
        // serverAddress() still finds the first interface address among them.
        c.smbShare.clear();
        Util::ServerInfo server;
        server.interfaces.append({24, QHostAddress(QStringLiteral("10.0.0.9"))});
        c.servers = {server};
        QVERIFY(!c.toJSON().toMap().contains("smb_server"));
        QCOMPARE(c.serverAddress(), QHostAddress(QStringLiteral("10.0.0.9")));

        // Bytes are divided by 1073741824 and rounded down. One byte less than that gives 0, and
        // 5368709120 is exactly 5 times as much.
        c.setQuotaInBytes(1073741823);
        QCOMPARE(c.quotaInGB, 0);
        c.setQuotaInBytes(5368709120ULL);
        QCOMPARE(c.quotaInGB, 5);
        // A quota that is present but no number becomes 0, unlike a missing one, which keeps the
        // earlier value.
        c.fromJSON(map(R"({"quota_in_gb": "lots"})"));
        QCOMPARE(c.quotaInGB, 0);
    }

    void sharedStorageServers()
    {
        // Reading one body twice gives the same record, not a second copy of its server.
        const QVariantMap body = map(R"({"smb_share": "s", "smb_server": {"serverName": "a"}})");
        QuillmereCredentials once;
        once.fromJSON(body);
        // The copy already holds the server, so the second read has to replace it and not append
        // to it.
        QuillmereCredentials twice = once;
        twice.fromJSON(body);
        QCOMPARE(twice.servers.size(), 1);
        QVERIFY(twice == once);

        QuillmereCredentials c;
        // A server without an smb_share in the body is ignored, even if it has a valid interface.
        c.fromJSON(map(R"({"smb_server": {"interfaces": [{"address": "10.0.0.1", "mask": 24}]}})"));
        QVERIFY(c.servers.isEmpty());
        // With a single object under smb_servers, the server under smb_server is the one that
        // counts, and no second entry is added.
        c.fromJSON(map(R"({"smb_share": "s", "smb_server": {"serverName": "a"}, "smb_servers": {"serverName": "b"}})"));
        QCOMPARE(c.servers.size(), 1);
        QCOMPARE(c.servers.first().serverName, QStringLiteral("a"));
        // An empty list does not remove the server read before.
        c.fromJSON(map(R"({"smb_share": "s", "smb_servers": []})"));
        QCOMPARE(c.servers.size(), 1);
        // A filled list takes precedence over smb_server, so "c" is dropped and "d" and "e"
        // remain. An interface whose address can't be parsed is left out. The mask is held in 16
        // bits: 65560 - 65536 = 24.
        c.fromJSON(map(R"({"smb_share": "s", "smb_server": {"serverName": "c"},
                           "smb_servers": [{"serverName": "d"}, {"serverName": "e",
                           "interfaces": [{"address": "10.1.1.1", "mask": 65560}, {"address": "nope"}]}]})"));
        QCOMPARE(c.servers.size(), 2);
        QCOMPARE(c.servers.at(1).interfaces.size(), 1);
        QCOMPARE(c.servers.at(1).interfaces.first().mask, quint16(24));
        const QVariantMap written = c.toJSON().toMap();
        QCOMPARE(written.value("smb_servers").toList().size(), 2);
        // The first server of the list is also written under smb_server, so a reader that knows
        // just the single key still gets one.
        QCOMPARE(written.value("smb_server").toMap().value("serverName").toString(), QStringLiteral("d"));
        // A single object is accepted as a list of one.
        QCOMPARE(Util::ServerInfo::listFromJSON(map(R"({"serverName": "x"})")).size(), 1);
    }

    void bitBucket()
    {
        QuillmereCredentials c;
        TestSupport::MessageLog log;
        // This is the short form, with the bucket's fields directly under "bitbucket"; the longer
        // form below nests them beside a site.
        c.fromJSON(map(R"({"bitbucket": {"hostname": "h", "type": "t", "secret_key": "hunter2"}})"));
        QCOMPARE(c.bitBucket.bucket().hostname, QStringLiteral("h"));
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("\"hostname\": \"h\"")));
        // The server's map is printed through the one mask.
        QVERIFY(!log.contains(QStringLiteral("hunter2")));
        // A bucket without a site is not written back, neither as a map nor as a hash.
        QVERIFY(!c.toJSON().toMap().contains("bitbucket"));
        QVERIFY(!c.toJSON().toMap().contains("bitbucket_hash"));

        c.fromJSON(map(R"({"bitbucket": {"bucket": {"hostname": "h", "type": "t", "location": "l"},
                           "site": {"site_id": 4, "uuid": "11111111-2222-3333-4444-555555555555", "name": "n"}}})"));
        QVariantMap written = c.toJSON().toMap();
        // With the readable map removed, the bucket and the site can only be restored from
        // bitbucket_hash, so the round trip tests that encoding alone.
        written.remove("bitbucket");
        QuillmereCredentials back;
        QVERIFY(back.fromJSON(written));
        QCOMPARE(back.bitBucket, c.bitBucket);
        QCOMPARE(back.bitBucket.site().name(), QStringLiteral("n"));
        QCOMPARE(back.bitBucket.bucket().location, QStringLiteral("l"));

        const BitBucket before = back.bitBucket;
        // A hash that can't be decoded does not fail the read; it leaves the bucket and site as
        // they were.
        QVERIFY(back.fromJSON(map(R"({"bitbucket_hash": "not base64 json!"})")));
        QCOMPARE(back.bitBucket, before);
    }

    void smb()
    {
        SMBCredentials smb;
        smb.fromJSON(map(R"({"smb_host": "10.0.0.2", "smb_nounix": true, "smb_version": "3.0",
                             "smb_sec": "default", "smb_domain": "D"})"));
        QVariantMap written = smb.toJSON().toMap();
        QCOMPARE(written.value("smb_version").toString(), QStringLiteral("3.0"));
        QCOMPARE(written.value("smb_sec").toString(), QStringLiteral("default"));
        QCOMPARE(written.value("smb_host").toString(), QStringLiteral("10.0.0.2"));
        QVERIFY(written.value("smb_share").isNull());

        smb.fromJSON(map(R"({"cifs_host": "10.0.0.3", "smb_host": "10.0.0.4", "smb_nounix": false,
                             "smb_version": "DEFAULT", "cifs_user": "c"})"));
        QCOMPARE(smb.host, QHostAddress(QStringLiteral("10.0.0.3")));
        QCOMPARE(smb.user, QStringLiteral("c"));
        QVERIFY(smb.noUnix);
        QCOMPARE(smb.version, QStringLiteral("3.0"));
        QCOMPARE(smb.domain, QStringLiteral("D"));
        // Only the lower-case "default" stands for no version. The capital form is kept as a
        // version text and written back unchanged.
        smb.fromJSON(map(R"({"smb_version": "DEFAULT"})"));
        QCOMPARE(smb.toJSON().toMap().value("smb_version").toString(), QStringLiteral("DEFAULT"));
        // Empty text means that no version is set, the same as leaving the key out.
        smb.fromJSON(map(R"({"smb_version": ""})"));
        QVERIFY(!smb.hasVersion);
        written = smb.toJSON().toMap();
        QVERIFY(!written.contains("cifs_host"));
    }

    void setDispatch()
    {
        CredentialsSet set;
        set.fromJSON(map(R"({"smb_user": "u", "smb_share": "s"})"), SMBStorage, 0);
        // Both kinds lead to one SMB group, so what was read for one is written for the other.
        QCOMPARE(set.toJSON(SMBStorage, 0, 0), set.toJSON(RVXStorage, 0, 0));
        // Kinds without credentials give an invalid value and not an empty map, so a caller can
        // tell "no group" from "a group with nothing set".
        for (int kind : {0, 5, 10, 20, 24})
            QVERIFY(!set.toJSON(kind, 0, 0).isValid());
        // Reading for another kind leaves the other groups alone.
        set.fromJSON(map(R"({"nfs_share": "n", "smb_user": "other"})"), NFSStorage, 0);
        QCOMPARE(set.smb.user, QStringLiteral("u"));
        QCOMPARE(set.nfs.share, QStringLiteral("n"));
        // Local storage has no group, so reading for it changes nothing.
        set.fromJSON(map(R"({"smb_user": "ignored"})"), LocalStorage, 0);
        QCOMPARE(set.smb.user, QStringLiteral("u"));
        QCOMPARE(set.harmonic.username, QString());
        // Harmonic and Azure use the same key names, but each has a record of its own; reading one
        // must not fill the other.
        set.fromJSON(map(R"({"username": "h"})"), HarmonicStorage, 0);
        QCOMPARE(set.harmonic.username, QStringLiteral("h"));
        QVERIFY(set.azureSMB.username.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
