#include "services/servicedetails.h"
#include "support/messagelog.h"
#include "util/json.h"

#include <QtTest>

namespace {

QVariantMap smbMount()
{
    return QVariantMap{
        { "media_space_id", "7b3c1a52-2e6e-4f0c-9d59-0d1f7b0e5a11" },
        { "media_space_database_id", 42 },
        { "media_space_name", "Media" },
        { "space_type", "smb" },
        { "space_structure_type", "managed" },
        { "supports_ewc", true },
        { "read_only", false },
        { "maintenance_mode", true },
        { "credentials", QVariantMap{ { "smb_host", "10.0.0.8" }, { "smb_share", "media" }, { "smb_user", "ann" },
                                      { "smb_pass", "smb-pass-1" } } },
    };
}

} // namespace

class TestServiceDetails : public QObject
{
    Q_OBJECT

private slots:
    void fromJSON();
    void refusesNonObjects_data();
    void refusesNonObjects();
    void keepsUnreadFields();
    void stream();
    void mountPointJson();
    void mountPointStream();
};

void TestServiceDetails::fromJSON()
{
    ServiceDetails details;
    QVERIFY(details.fromJSON(QVariantMap{ { "address", "10.0.0.5" },
                                          { "port", 5672 },
                                          { "username", "guest" },
                                          { "password", "broker-pw" },
                                          { "vhost", "/kelm" } }));
    QCOMPARE(details.address, QHostAddress("10.0.0.5"));
    QCOMPARE(details.port, quint16(5672));
    QCOMPARE(details.username, QStringLiteral("guest"));
    QCOMPARE(details.password, QStringLiteral("broker-pw"));
    QVERIFY(details.root.isEmpty());
    QVERIFY(details.share.isEmpty());
    QVERIFY(!details.hasMount);
    QCOMPARE(details.other, (QVariantMap{ { "vhost", "/kelm" } }));
    QVERIFY(details.isValid());

    QVERIFY(details.fromJSON(QVariantMap{ { "server_host_name", "db1" }, { "mount", smbMount() }, { "port", 1e300 } }));
    QVERIFY(details.address.isNull());
    QCOMPARE(details.port, quint16(0));
    QVERIFY(details.password.isEmpty());
    QCOMPARE(details.serverHostName, QStringLiteral("db1"));
    QVERIFY(details.hasMount);
    QCOMPARE(details.mount.mediaSpaceName(), QStringLiteral("Media"));
    QVERIFY(details.other.isEmpty());
    QVERIFY(!details.isValid());

    // A port past 16 bits, or negative, is no port (not wrapped onto another).
    for (const QVariant &wrong : { QVariant(70000), QVariant(-1), QVariant(65536) }) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ServiceDetails::fromJSON - port out of range"));
        QVERIFY(details.fromJSON(QVariantMap{ { "address", "127.0.0.1" }, { "port", wrong } }));
        QCOMPARE(details.port, quint16(0));
    }
    QVERIFY(details.fromJSON(QVariantMap{ { "address", "127.0.0.1" }, { "port", 65535 } }));
    QCOMPARE(details.port, quint16(65535));
}

void TestServiceDetails::refusesNonObjects_data()
{
    QTest::addColumn<QVariant>("json");
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("empty map") << QVariant(QVariantMap());
    QTest::newRow("list") << QVariant(QVariantList{ 1 });
    QTest::newRow("text") << QVariant("10.0.0.5");
}

void TestServiceDetails::refusesNonObjects()
{
    QFETCH(QVariant, json);
    ServiceDetails details;
    details.username = QStringLiteral("kept");
    TestSupport::MessageLog log;
    QVERIFY(!details.fromJSON(json));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ServiceDetails::fromJSON - invalid JSON")));
    QCOMPARE(details.username, QStringLiteral("kept"));
}

void TestServiceDetails::keepsUnreadFields()
{
    ServiceDetails details;
    details.serverHostName = QStringLiteral("before");
    QVERIFY(details.fromJSON(QVariantMap{ { "address", "10.0.0.1" }, { "mount", "not a map" } }));
    QCOMPARE(details.serverHostName, QStringLiteral("before"));
}

void TestServiceDetails::stream()
{
    ServiceDetails written;
    written.address = QHostAddress("10.0.0.5");
    written.port = 65000;
    written.username = QStringLiteral("u");
    written.password = QStringLiteral("p");
    written.root = QStringLiteral("/r");
    written.share = QStringLiteral("s");
    written.serverHostName = QStringLiteral("h");
    written.hasMount = true;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << written;
    }
    // Qt's own forms, in order: the address, a signed 16-bit port, three texts.
    QByteArray expected;
    {
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << QHostAddress("10.0.0.5") << qint16(-536) << QString("u") << QString("p") << QString("/r");
    }
    QCOMPARE(bytes, expected);
    ServiceDetails read;
    read.share = QStringLiteral("kept");
    QDataStream in(bytes);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.address, written.address);
    QCOMPARE(read.port, quint16(65000));
    QCOMPARE(read.username, written.username);
    QCOMPARE(read.password, written.password);
    QCOMPARE(read.root, written.root);
    QCOMPARE(read.share, QStringLiteral("kept"));
    QVERIFY(read.serverHostName.isEmpty());
    QVERIFY(!read.hasMount);
    QVERIFY(QMetaType::type("ServiceDetails") != QMetaType::UnknownType);
}

void TestServiceDetails::mountPointJson()
{
    Util::MountPoint mount;
    QVERIFY(mount.fromJSON(smbMount()));
    QCOMPARE(mount.mediaSpaceId(), QUuid("7b3c1a52-2e6e-4f0c-9d59-0d1f7b0e5a11"));
    QCOMPARE(mount.mediaSpaceDatabaseId(), 42);
    QCOMPARE(mount.spaceType(), 2);
    QCOMPARE(mount.structureType(), 2);
    QVERIFY(mount.supportsEwc());
    QVERIFY(mount.maintenanceMode());
    QCOMPARE(mount.credentials().smb.user, QStringLiteral("ann"));
    QCOMPARE(mount.credentials().smb.password, QStringLiteral("smb-pass-1"));

    const QVariantMap masked = mount.toJSON(64).toMap();
    QVERIFY(!Util::JSON::toJson(masked).contains("smb-pass-1"));
    QCOMPARE(masked.value("credentials").toMap().value("smb_pass").toString(), QStringLiteral("******"));
    QCOMPARE(masked.value("space_type").toString(), QStringLiteral("smb"));
    QVERIFY(!masked.contains("vendor"));

    // Missing database id and vendor keep their values; a null vendor clears it.
    mount.setVendor(3);
    QVariantMap without = smbMount();
    without.remove("media_space_database_id");
    QVERIFY(mount.fromJSON(without));
    QCOMPARE(mount.mediaSpaceDatabaseId(), 42);
    QCOMPARE(mount.vendor(), 3);
    without.insert("vendor", QVariant::fromValue(nullptr));
    QVERIFY(mount.fromJSON(without));
    QCOMPARE(mount.vendor(), 0);
    mount.setMediaSpaceDatabaseId(0);
    QVERIFY(!mount.toJSON().toMap().contains("media_space_database_id"));
    Util::MountPoint empty;
    QVERIFY(!empty.toJSON().toMap().value("media_space_id").isValid());

    // Copies own their data.
    Util::MountPoint copy = mount;
    copy.setMediaSpaceName(QStringLiteral("Other"));
    QCOMPARE(mount.mediaSpaceName(), QStringLiteral("Media"));
}

void TestServiceDetails::mountPointStream()
{
    Util::MountPoint mount;
    mount.fromJSON(smbMount());
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << mount;
    }
    Util::MountPoint read;
    {
        QDataStream in(bytes);
        in >> read;
        QCOMPARE(in.status(), QDataStream::Ok);
    }
    QCOMPARE(read.toJSON(), mount.toJSON());
    QCOMPARE(read.credentials().smb.password, QStringLiteral("smb-pass-1"));

    QByteArray otherVersion;
    {
        QDataStream out(&otherVersion, QIODevice::WriteOnly);
        out << qint32(13) << QVariant(smbMount());
    }
    TestSupport::MessageLog log;
    Util::MountPoint untouched;
    QDataStream in(otherVersion);
    in >> untouched;
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("MountPoint >> unexpected format")));
    QVERIFY(untouched.mediaSpaceName().isEmpty());
    QCOMPARE(in.device()->pos(), qint64(4));
}

QTEST_GUILESS_MAIN(TestServiceDetails)
#include "tst_servicedetails.moc"
