/*
 * Checks how a kernel mount table is parsed and how a path is matched to the mount that holds it.
 * A fixed table text goes through the parser, and mountOfPath() looks up one path per data row in
 * the result, comparing mount path, network flag and share label. liveTable() then repeats the
 * lookup on the system's own table, so it needs Linux with /proc mounted.
 */
#include "util/drives.h"

#include <QtTest>

namespace {

// Lines as the kernel writes them, with escaped blanks and optional fields.
const QByteArray mountInfo =
    "22 1 0:21 / / rw,relatime shared:1 - overlay overlay rw,lowerdir=/l\n"
    "25 22 0:23 / /proc rw,nosuid - proc proc rw\n"
    "40 22 0:35 / /mnt/media rw,relatime shared:20 master:3 - cifs //filer/Media rw,vers=3.0\n"
    "41 22 0:36 / /mnt/media\\040space rw - smb3 //filer.example/Projects\\040Two/sub/ rw\n"
    "42 22 0:37 / /srv/nfs rw - nfs4 store:/exports/edit/ rw\n"
    "43 22 0:38 / /home/me/remote rw - fuse.sshfs me@host:/data/cards rw\n"
    "44 22 8:1 / /mnt/card rw - exfat /dev/sdb1 rw\n"
    "45 22 0:39 / /srv/root rw - nfs store:/ rw\n"
    "46 44 0:40 / /mnt/card rw - cifs //stacked/Top rw\n"
    "garbage line\n"
    "47 22 0:41 / relative rw - nfs x:/y rw\n"
    "\n";

} // namespace

class TestDrives : public QObject
{
    Q_OBJECT

private slots:
    void parse();
    void mountOfPath_data();
    void mountOfPath();
    void liveTable();
};

void TestDrives::parse()
{
    const QVector<Util::FileSystemMount> mounts = Util::parseMountInfo(mountInfo);
    // Eleven non-empty lines yield nine mounts: the garbage line and the one with a relative mount
    // path are dropped. The indexes below follow the order of the text, so a line inserted near
    // its top shifts them.
    QCOMPARE(mounts.size(), 9);
    QCOMPARE(mounts.at(3).path, QStringLiteral("/mnt/media space"));
    QCOMPARE(mounts.at(3).fileSystem, QStringLiteral("smb3"));
    QCOMPARE(mounts.at(3).source, QStringLiteral("//filer.example/Projects Two/sub/"));
    QCOMPARE(mounts.at(2).source, QStringLiteral("//filer/Media"));
    QVERIFY(Util::parseMountInfo("").isEmpty());
    // None of these has all the fields: the first lacks the separator dash, the second the leading
    // fields, and the third ends at the dash without a file system or source.
    QVERIFY(Util::parseMountInfo("1 2 3 4 5 6 7 8 9\n- - -\n1 2 3 / /x - \n").isEmpty());
}

void TestDrives::mountOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mountPath");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("label");

    QTest::newRow("root") << "/" << "/" << false << "";
    QTest::newRow("local folder") << "/usr/share" << "/" << false << "";
    QTest::newRow("cifs root") << "/mnt/media" << "/mnt/media" << true << "Media";
    QTest::newRow("cifs folder") << "/mnt/media/clips/a.mxf" << "/mnt/media" << true << "Media";
    // As text /mnt/mediax starts with /mnt/media, but a mount must match up to a folder boundary,
    // so the root holds this path.
    QTest::newRow("prefix is not a folder") << "/mnt/mediax" << "/" << false << "";
    // The source ends in "sub/"; the label is the last non-empty component, not the empty text
    // after the slash.
    QTest::newRow("escaped blank") << "/mnt/media space/x" << "/mnt/media space" << true << "sub";
    QTest::newRow("nfs4") << "/srv/nfs" << "/srv/nfs" << true << "edit";
    QTest::newRow("nfs export root") << "/srv/root" << "/srv/root" << true << "";
    QTest::newRow("sshfs") << "/home/me/remote/a" << "/home/me/remote" << true << "cards";
    // The table lists /mnt/card twice, exfat first and cifs later. The later mount covers the
    // earlier one, so the answer is the network share.
    QTest::newRow("stacked mount, last wins") << "/mnt/card" << "/mnt/card" << true << "Top";
    QTest::newRow("proc") << "/proc/self" << "/proc" << false << "";
}

void TestDrives::mountOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, mountPath);
    QFETCH(bool, network);
    QFETCH(QString, label);
    const Util::FileSystemMount mount = Util::mountPointOf(Util::parseMountInfo(mountInfo), path);
    QCOMPARE(mount.path, mountPath);
    QCOMPARE(mount.isNetwork(), network);
    QCOMPARE(mount.shareName(), label);
}

void TestDrives::liveTable()
{
    const QVector<Util::FileSystemMount> mounts = Util::mountPoints();
    QVERIFY(!mounts.isEmpty());
    QVERIFY(!Util::mountPointOf(mounts, "/").isNull());
    QVERIFY(!Util::mountPointOf(mounts, "/proc").isNull());
    QCOMPARE(Util::isNetworkDrive(QFileInfo("/proc")), false);
    QCOMPARE(Util::driveLabel(QFileInfo("/proc")), QString());
    // A path that does not exist still resolves to a mount, here the root.
    QCOMPARE(Util::driveLabel(QFileInfo("/no/such/drive")), Util::mountPointOf(mounts, "/").shareName());
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_drives.moc"
