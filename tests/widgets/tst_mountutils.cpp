// Mapping server file locations to mounted shares, over an injected mount table
// of temporary folders: share names by mount type, the "_kelm" volume marker,
// drive order, user-path rewriting, refused paths, and whole-clip lookups.

#include "widgets/clipfiles.h"
#include "widgets/mediaspacesource.h"
#include "widgets/mountutils.h"

#include "data/storagekind.h"
#include "data/userdata.h"

#include "support/messagelog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the same share and user into the credentials of several storage kinds at once, so that
// the kind alone decides which set is read. Object matrix gets just a user, and S3 gets nothing.
Kelm::MediaSpaceData space(const QString &name, int kind, const QString &share, const QString &user = {},
                           const QString &host = {})
{
    Kelm::CredentialsSet c;
    c.quillmere.smbShare = share;
    c.quillmere.username = user;
    c.smb.share = share;
    c.smb.user = user;
    c.isis.workspace = share;
    c.isis.host = host;
    c.isis.user = user;
    c.azureSMB.share = share;
    c.azureSMB.username = user;
    c.objectMatrix.username = user;
    Kelm::MediaSpaceData s;
    s.setName(name);
    s.setMountType(kind);
    s.setCredentialsPlain(c);
    return s;
}

// The space name ties the location to a media space, and the user path is relative to that space's
// share. The other values are fixed because the tests here do not vary them.
Kelm::LocationData location(const QString &spaceName, const QString &userPath, const QString &user = {}, int file = 1)
{
    return Kelm::LocationData(file, 1, spaceName, QUuid(), user, userPath, false, QDateTime(), QVariant());
}

// Creates the parent folders and then an empty file; an existing file would be truncated. QVERIFY
// returns from this helper alone, so after a failure the calling test is marked failed but still
// runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Returns the list as it is at the moment of the call, so a test may fill it after init() has
// installed the source.
struct Spaces : Storage::MediaSpaceSource
{
    QList<Kelm::MediaSpaceData> list;
    QList<Kelm::MediaSpaceData> mediaSpaces() override { return list; }
};

// A clip whose answers come straight from its public fields, which lets a test set up video,
// audio, local path and proxy separately.
struct FakeClip : Kelm::ClipFiles
{
    QList<Kelm::AudioEssenceData> audio;
    Kelm::VideoEssenceData video;
    bool hasVideo = true;
    QString localVideo;
    QString proxy;
    int audioEssenceCount() const override { return audio.size(); }
    Kelm::AudioEssenceData audioEssence(int i) const override { return audio.at(i); }
    int dataEssenceCount() const override { return 0; }
    Kelm::DataEssenceData dataEssence(int) const override { return {}; }
    Kelm::VideoEssenceData videoEssenceData() const override { return hasVideo ? video : Kelm::VideoEssenceData(); }
    Kelm::FileLocationData mainFileLocation() const override
    {
        // Without video the first audio file is the main one; the empty check is needed because
        // first() on an empty list is invalid.
        return hasVideo ? video.file() : (audio.isEmpty() ? Kelm::FileLocationData() : audio.first().file());
    }
    QString localVideoPath() const override { return localVideo; }
    QString localProxyPath() const override { return proxy; }
    QString displayName(int) const override { return QStringLiteral("clip one"); }
};

// Builds a video or audio essence from one file record that carries the given locations in order.
template<typename Essence>
Essence essence(int fileId, const QList<Kelm::LocationData> &locations)
{
    Essence e;
    Kelm::FileLocationData file;
    for (const auto &l : locations)
        file.addLocation(l);
    e.setFile(file);
    e.setFileID(fileId);
    return e;
}

} // namespace

// The mount table, the media space source and the current user are process-wide, so init() sets
// them before each test or data row. cleanup() then removes the table and the source, which both
// refer to members of this object.
class TestMountUtils : public QObject
{
    Q_OBJECT

private:
    // Replaced in init(); destroying the old QTemporaryDir deletes its folder, so files of one row
    // are gone before the next.
    QScopedPointer<QTemporaryDir> m_rootDir;
    // Entries stand in the order in which mount() was called, which is the drive order the tests
    // rely on.
    QVector<Util::FileSystemMount> m_mounts;
    Spaces m_spaces;

    // Creates a plain folder and lists it in the table as a cifs mount of //server/<share>;
    // nothing is really mounted. Returns the folder's path.
    QString mount(const QString &folder, const QString &share, bool marked = false)
    {
        const QString path = m_rootDir->path() + QLatin1Char('/') + folder;
        QDir().mkpath(path);
        // The marked volume is recognised by what it holds: a Content folder and a uuid file at
        // its top.
        if (marked) {
            QDir().mkpath(path + "/Content");
            touch(path + "/uuid");
        }
        m_mounts.append({path, QStringLiteral("cifs"), QStringLiteral("//server/") + share});
        return path;
    }

private slots:
    void init()
    {
        m_rootDir.reset(new QTemporaryDir);
        m_mounts.clear();
        // The table starts with a root file system that is no share, so lookups have to pass over
        // an entry that cannot match.
        m_mounts.append({QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")});
        // The lambda copies m_mounts each time it is called, so folders mounted later in a test
        // are seen without setting the table again.
        MountUtils::setMountTable([this] { return m_mounts; });
        Storage::MediaSpaceSource::setInstance(&m_spaces);
        m_spaces.list.clear();
        Kelm::UserData me;
        me.setUsername(QStringLiteral("me"));
        Kelm::UserData::setCurrent(me);
    }
    // Runs after a failed test too, so neither the lambda holding this object nor the pointer to
    // m_spaces stays installed.
    void cleanup()
    {
        MountUtils::setMountTable({});
        Storage::MediaSpaceSource::setInstance(nullptr);
    }

    void shareNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("user");
        QTest::newRow("own storage") << int(Kelm::QuillmereStorage) << QStringList{"media"} << "u";
        QTest::newRow("smb") << int(Kelm::SMBStorage) << QStringList{"media"} << "u";
        // Isilon-style storage may be labelled in two ways, so both names are expected: "media"
        // and, with the host, "media (\\host1)".
        QTest::newRow("isis") << int(Kelm::ISISStorage) << QStringList{"media", "media (\\\\host1)"} << "u";
        QTest::newRow("azure") << int(Kelm::AzureSMBStorage) << QStringList{"media"} << "u";
        // No share name, but the user is still reported: the two answers are independent.
        QTest::newRow("object matrix: no share") << int(Kelm::ObjectMatrixStorage) << QStringList() << "u";
        // The user is empty although "u" is passed for each row, because space() fills in no S3
        // credentials.
        QTest::newRow("s3: nothing") << int(Kelm::GenericS3Storage) << QStringList() << "";
    }
    void shareNames()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, names);
        QFETCH(QString, user);
        const auto s = space("S", kind, "media", "u", "host1");
        QCOMPARE(MountUtils::shareNames(s), names);
        QCOMPARE(MountUtils::shareUser(s), user);
    }

    // Each row: the mounts, the media space, the relative path asked for and the
    // mount folder it must be found in ("" = not found).
    void mountedPath_data()
    {
        QTest::addColumn<QStringList>("mounts"); // folder:share[:marked]
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("foundIn");
        QTest::newRow("label any case") << QStringList{"a:MEDIA"} << int(Kelm::SMBStorage) << "" << "x/y.mxf" << "a";
        // Both folders carry the share, so only the order of the table decides, and a was listed
        // first.
        QTest::newRow("first drive wins") << QStringList{"a:media", "b:media"} << int(Kelm::SMBStorage) << "" << "f" << "a";
        QTest::newRow("other share") << QStringList{"a:other"} << int(Kelm::SMBStorage) << "" << "f" << "";
        // Folder a comes first and has the right share, but it lacks the marker, so user "_kelm"
        // must get b.
        QTest::newRow("_kelm needs the marked volume") << QStringList{"a:media", "b:media:marked"}
                                                       << int(Kelm::QuillmereStorage) << "_kelm" << "f" << "b";
        // The reverse case: for "bob" the marked folder a is passed over despite coming first.
        QTest::newRow("others skip the marked volume") << QStringList{"a:media:marked", "b:media"}
                                                       << int(Kelm::QuillmereStorage) << "bob" << "f" << "b";
        QTest::newRow("isis by host label") << QStringList{"a:media (\\\\host1)"} << int(Kelm::ISISStorage) << ""
                                            << "f" << "a";
        // A mount with the same label exists, but this kind yields no share names, so there is
        // nothing to match it with.
        QTest::newRow("object matrix never") << QStringList{"a:media"} << int(Kelm::ObjectMatrixStorage) << "" << "f"
                                             << "";
        QTest::newRow("absolute path refused") << QStringList{"a:media"} << int(Kelm::SMBStorage) << ""
                                               << "/etc/passwd" << "";
        // The first ".." only undoes "x"; the second climbs above the share, and that is what must
        // be refused.
        QTest::newRow("climbing path refused") << QStringList{"a:media"} << int(Kelm::SMBStorage) << ""
                                               << "x/../../etc/passwd" << "";
        // Backslashes count as separators here, otherwise this would pass as one odd file name.
        QTest::newRow("backslash climb refused") << QStringList{"a:media"} << int(Kelm::SMBStorage) << ""
                                                 << "x\\..\\..\\y" << "";
    }
    void mountedPath()
    {
        QFETCH(QStringList, mounts);
        QFETCH(int, kind);
        QFETCH(QString, user);
        QFETCH(QString, relative);
        QFETCH(QString, foundIn);
        for (const QString &m : mounts) {
            // "b:media:marked" splits into folder, share and marker; a third part of whatever text
            // marks the volume. Shares in the rows must therefore contain no colon.
            const QStringList parts = m.split(QLatin1Char(':'));
            mount(parts.at(0), parts.at(1), parts.size() > 2);
        }
        TestSupport::MessageLog log;
        // No row creates the file it asks for, yet a path is expected: this call joins mount and
        // relative path without requiring the file. mountedFilePath() differs, as
        // mountedFileFromLocations() shows.
        const QString path = MountUtils::mountedPath(space("S", kind, "media", user, "host1"), relative);
        if (foundIn.isEmpty())
            QCOMPARE(path, QString());
        else
            QCOMPARE(path, m_rootDir->path() + QLatin1Char('/') + foundIn + QLatin1Char('/') + relative);
    }

    void relativePaths_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("relative");
        QTest::newRow("own files") << "me" << "Avid MediaFiles/MXF/1/a.mxf" << "Avid MediaFiles/MXF/1/a.mxf";
        QTest::newRow("no user") << "" << "Avid MediaFiles/MXF/1/a.mxf" << "Avid MediaFiles/MXF/1/a.mxf";
        // The numbered folder gets the owner's name in front when the owner is not the current
        // user: "1" becomes "ann_1".
        QTest::newRow("another user's avid folder") << "ann" << "Avid MediaFiles/MXF/1/a.mxf"
                                                    << "Avid MediaFiles/MXF/ann_1/a.mxf";
        // "Me" is not "me", so the file counts as another user's and the folder becomes "Me_1".
        QTest::newRow("case counts") << "Me" << "Avid MediaFiles/MXF/1/a.mxf" << "Avid MediaFiles/MXF/Me_1/a.mxf";
        // The Avid folder is not at the start of this path, so it stays as it is even for another
        // user.
        QTest::newRow("quicktime untouched") << "ann" << "quicktime/Avid MediaFiles/MXF/a.mov"
                                             << "quicktime/Avid MediaFiles/MXF/a.mov";
    }
    void relativePaths()
    {
        QFETCH(QString, user);
        QFETCH(QString, path);
        QFETCH(QString, relative);
        QCOMPARE(MountUtils::relativePath(location("S", path, user), QStringLiteral("me")), relative);
    }

    void mountedFileFromLocations()
    {
        const QString root = mount("a", "media");
        touch(root + "/clips/a.mxf");
        // The wanted space stands second and the first has a share that is not mounted, so the
        // lookup must go by name and not take the first entry.
        m_spaces.list = {space("Other", Kelm::SMBStorage, "none"), space("Media", Kelm::SMBStorage, "media")};
        QCOMPARE(MountUtils::mountedFilePath(location("Media", "clips/a.mxf")), root + "/clips/a.mxf");
        TestSupport::MessageLog log;
        QCOMPARE(MountUtils::mountedFilePath(location("media", "clips/a.mxf")), QString()); // names match exactly
        // The space is mounted but the file is not there, which gives an empty path just like an
        // unknown space.
        QCOMPARE(MountUtils::mountedFilePath(location("Media", "clips/missing.mxf")), QString());
        QVERIFY(log.contains(QtWarningMsg,
                             QStringLiteral("MountUtils::mountedFilePath: no local path and media space not mounted - ")));
    }

    void noMediaSpacesYetFindsNothing()
    {
        mount("a", "media");
        // The share stays mounted; what is missing is the list that links "Media" to it. The
        // result is an empty path and a warning.
        Storage::MediaSpaceSource::setInstance(nullptr);
        TestSupport::MessageLog log;
        QCOMPARE(MountUtils::mountedFilePath(location("Media", "clips/a.mxf")), QString());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("media space not mounted")));
    }

    void clipPaths()
    {
        const QString root = mount("a", "media");
        touch(root + "/v.mxf");
        touch(root + "/a1.mxf");
        touch(root + "/a2.mxf");
        m_spaces.list = {space("Media", Kelm::SMBStorage, "media")};
        FakeClip clip;
        clip.video = essence<Kelm::VideoEssenceData>(1, {location("Media", "v.mxf")});
        clip.audio = {essence<Kelm::AudioEssenceData>(2, {location("Media", "a1.mxf")}),
                      essence<Kelm::AudioEssenceData>(3, {location("Media", "a2.mxf")})};
        MountUtils::ClipPaths paths = MountUtils::mountedFilePaths(clip);
        QCOMPARE(paths.mainPath, root + "/v.mxf");
        // The audio paths keep the order of the essences. The extra parentheses stop the macro
        // from splitting the list at its comma.
        QCOMPARE(paths.audioPaths, (QStringList{root + "/a1.mxf", root + "/a2.mxf"}));

        clip.proxy = QStringLiteral("/tmp/proxy.mp4");
        const MountUtils::ClipPaths proxy = MountUtils::proxyFilePaths(clip);
        QCOMPARE(proxy.mainPath, clip.proxy);
        // The proxy serves as the source of both audio tracks, so its path is repeated once per
        // audio essence. The file is not created here, and the path is expected all the same.
        QCOMPARE(proxy.audioPaths, (QStringList{clip.proxy, clip.proxy}));

        // One unreachable audio file empties the whole record.
        clip.audio.append(essence<Kelm::AudioEssenceData>(4, {location("Media", "gone.mxf")}));
        TestSupport::MessageLog log;
        QVERIFY(MountUtils::mountedFilePaths(clip).isEmpty());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("for audio track")));
    }

    void localVideoNeedsNoLookup()
    {
        QTemporaryDir local;
        touch(local.path() + "/v.mov");
        FakeClip clip;
        clip.localVideo = local.path() + "/v.mov";
        // With no source installed, a lookup through media spaces could not succeed, so the path
        // must come from the clip's own local file.
        Storage::MediaSpaceSource::setInstance(nullptr);
        QCOMPARE(MountUtils::mountedFilePaths(clip).mainPath, clip.localVideo);
        QCOMPARE(MountUtils::localFilePath(&clip), clip.localVideo);
        // A null clip and an empty path are accepted and count as "no file".
        QCOMPARE(MountUtils::localFilePath(nullptr), QString());
        QVERIFY(MountUtils::fileExists(clip.localVideo));
        QVERIFY(!MountUtils::fileExists(QString()));
    }
};

QTEST_MAIN(TestMountUtils)
#include "tst_mountutils.moc"
