/*
 * Checks a tree model that files each clip under every place its media lies in: folders of media
 * spaces and folders of the local disk, with sequences under their project. Test clips carry
 * made-up locations and, where needed, a real file in a temporary folder. Most tests turn the
 * whole tree into indented lines and compare these, so a wrong parent, order or leftover folder
 * shows at once. Other tests cover stores bound to one media space, paths that are too deep,
 * removal, project lookup, view modes and the escaping of tool tips.
 */
#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadatadirectorymodel.h"
#include "data/clipdata.h"
#include "support/messagelog.h"

#include <QtTest>

#include <QTemporaryDir>

using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

const QUuid spaceA(QStringLiteral("{0000000a-0000-0000-0000-00000000000a}"));
const QUuid spaceB(QStringLiteral("{0000000b-0000-0000-0000-00000000000b}"));

// A store with a null media space id shows all locations of its clips; one with a real id limits
// the tree to that space. The id is fixed at construction, before any model asks for it.
class TreeStore : public AssetDataStore
{
public:
    explicit TreeStore(const QUuid &space = QUuid()) : m_space(space) {}
    void init() override {}
    QUuid mediaSpaceUuid() const override { return m_space; }

private:
    QUuid m_space;
};

// The id given here is the one later read back as mediaSpaceLocationID(), which lets a test tell
// which location a row stands for.
Kelm::LocationData location(int id, const QString &space, const QUuid &uuid, const QString &path)
{
    return Kelm::LocationData(1, id, space, uuid, QString(), path, false, QDateTime(), QVariant());
}

//! A clip whose video file lies in media spaces A (under news/day1) and B, gone
//! from A once more, and, when \a localFile is given, on this machine.
ClipPtr placedClip(int id, const QString &localFile = QString())
{
    // Location ids derive from the clip id: clip 1 gets 101 in space A and 201 in space B.
    Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
    Kelm::FileData file;
    file.setFileID(id);
    Kelm::FileLocationData where(file);
    where.locations() << location(100 + id, QStringLiteral("A"), spaceA, QStringLiteral("news/day1/a%1.mxf").arg(id))
                      << location(200 + id, QStringLiteral("B"), spaceB, QStringLiteral("b%1.mxf").arg(id));
    // The same location again among the gone ones: still one row.
    where.goneLocations() << location(100 + id, QStringLiteral("A"), spaceA, QStringLiteral("news/day1/a%1.mxf").arg(id));
    // Without a local file the clip has no place on this machine, and the tree then holds only its
    // media spaces.
    if (!localFile.isEmpty())
        where.setFileInfo(QFileInfo(localFile));
    Kelm::VideoEssenceData video;
    video.setFile(where);
    record.setVideo({video});
    record.clearModified();
    return ClipPtr(new Clip(record, false));
}

//! The tree as indented names, depth first.
QStringList tree(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex(), int depth = 0)
{
    // Each level indents by two spaces, and the children follow directly after their parent, so
    // the list alone fixes the shape of the tree.
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
        lines += tree(model, index, depth + 1);
    }
    return lines;
}

// Creates the file and the folders above it and returns the absolute path, which the tests split
// into the folder rows they expect.
QString touch(const QString &path)
{
    // QFile does not create missing folders, so they have to exist before open().
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

class TestMediaMetaDataDirectoryModel : public QObject
{
    Q_OBJECT

    AssetsFixture m_fixture;

    // Makes a model that is watched from the start, including the change of view mode. The tests
    // declare their store before calling this, so the model is destroyed first.
    std::unique_ptr<MediaMetaDataDirectoryModel> newModel(int mode = 5)
    {
        auto model = std::make_unique<MediaMetaDataDirectoryModel>();
        // The tester is a child of the model, so it lives exactly as long as the model and needs
        // no owner of its own.
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
        model->setViewMode(mode);
        return model;
    }

private slots:
    // When this check fails, QtTest skips the remaining tests, so none of them runs without the
    // fixture.
    void initTestCase() { QVERIFY(m_fixture.start()); }

    void aClipIsShownWhereverItsMediaLives()
    {
        QTemporaryDir dir;
        const QString local = touch(dir.filePath(QStringLiteral("Shoot/Day1/clip.mxf")));
        TreeStore store;
        store.addEntry(new AssetEntry(placedClip(1, local)));
        auto model = newModel();
        model->setStore(&store);
        // The gone location in space A repeats a present one, so "clip 1" is expected only once
        // below day1.
        QStringList expected{QStringLiteral("A"), QStringLiteral("  news"), QStringLiteral("    day1"),
                             QStringLiteral("      clip 1"), QStringLiteral("B"), QStringLiteral("  clip 1")};
        // Then the local folders from the file system's root down.
        QStringList parts = QFileInfo(local).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // For a file in /tmp/q/Shoot/Day1 this gives tmp, q, Shoot and Day1, indented by 0, 2, 4
        // and 6 spaces, and the clip follows with 8.
        for (int i = 0; i < parts.size(); ++i)
            expected << QString(i * 2, QLatin1Char(' ')) + parts.at(i);
        expected << QString(parts.size() * 2, QLatin1Char(' ')) + QStringLiteral("clip 1");
        QCOMPARE(tree(*model), expected);

        // The file-name column shows the location's own file name.
        const QModelIndex underA = model->index(0, 0, model->index(0, 0, model->index(0, 0, model->index(0, 0))));
        QCOMPARE(underA.sibling(underA.row(), MediaMetaDataModel::FileNameColumn).data().toString(),
                 QStringLiteral("a1.mxf"));
        // The clip is the same under A and B, but each row's entry knows its own location: 101
        // here, 201 below B.
        QCOMPARE(model->entry(underA).mediaSpaceLocation().mediaSpaceLocationID(), 101);
        QCOMPARE(model->entry(model->index(0, 0, model->index(1, 0))).mediaSpaceLocation().mediaSpaceLocationID(), 201);
    }

    void aStoreOfOneMediaSpaceShowsOnlyThatSpace()
    {
        TreeStore store(spaceA);
        auto model = newModel();
        model->setStore(&store);
        QSignalSpy first(model.get(), &MediaMetaDataModel::firstEntryAdded);
        store.addEntry(new AssetEntry(placedClip(2)));
        store.addEntry(new AssetEntry(placedClip(3)));
        // Both clips also lie in space B, which must not appear. The second clip reuses the
        // folders the first one created.
        QCOMPARE(tree(*model), (QStringList{"A", "  news", "    day1", "      clip 2", "      clip 3"}));
        // The signal marks only the first entry, so the second one must not raise it again.
        QCOMPARE(first.size(), 1);
    }

    void localFoldersOfTheSameNameStayApart()
    {
        QTemporaryDir dir;
        TreeStore store;
        auto model = newModel();
        model->setStore(&store);
        // Builds an entry whose video has a local file but no media space location, so that only
        // local folders appear in the tree.
        auto localOnly = [](int id, const QString &path) {
            Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
            Kelm::FileLocationData where;
            where.setFileInfo(QFileInfo(path));
            Kelm::VideoEssenceData video;
            video.setFile(where);
            record.setVideo({video});
            record.clearModified();
            return new AssetEntry(ClipPtr(new Clip(record, false)));
        };
        store.addEntry(localOnly(4, touch(dir.filePath(QStringLiteral("a/x/one.mov")))));
        store.addEntry(localOnly(5, touch(dir.filePath(QStringLiteral("b/x/two.mov")))));
        // Three folders named x have different parents, and here one x even lies within another. A
        // folder must therefore be looked up below its parent; by name alone, clips would land in
        // the wrong branch.
        store.addEntry(localOnly(6, touch(dir.filePath(QStringLiteral("x/x/three.mov")))));
        const int depth = QFileInfo(dir.path()).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
        // Starts at the invisible root and descends once for each folder of the temporary path.
        // Row 0 is the right one each time, because all three files share that path and nothing
        // else is in the tree.
        QModelIndex top;
        for (int i = 0; i < depth; ++i)
            top = model->index(0, 0, top);
        const QString pad(depth * 2, QLatin1Char(' '));
        const QStringList below = tree(*model, top, depth + 1);
        QCOMPARE(below, (QStringList{pad + "  a", pad + "    x", pad + "      clip 4", pad + "  b", pad + "    x",
                                     pad + "      clip 5", pad + "  x", pad + "    x", pad + "      clip 6"}));
    }

    // A location thousands of folders deep is refused with a warning; the
    // clip's other locations still show.
    void aLocationTooDeepIsRefused()
    {
        // Built by hand, since the path in space A needs 5000 nested folders while the one in
        // space B is plain.
        Kelm::ClipData record = clipRecord(9, QStringLiteral("clip 9"));
        Kelm::FileData file;
        file.setFileID(9);
        Kelm::FileLocationData where(file);
        where.locations() << location(109, QStringLiteral("A"), spaceA, QStringLiteral("d/").repeated(5000) + "a9.mxf")
                          << location(209, QStringLiteral("B"), spaceB, QStringLiteral("b9.mxf"));
        Kelm::VideoEssenceData video;
        video.setFile(where);
        record.setVideo({video});
        record.clearModified();
        // Has to exist before the entry is added, because the warning comes while the model files
        // the clip.
        TestSupport::MessageLog log;
        TreeStore store;
        auto model = newModel();
        model->setStore(&store);
        store.addEntry(new AssetEntry(ClipPtr(new Clip(record, false))));
        // Not even the row of space A is left behind by the refused location.
        QCOMPARE(tree(*model), (QStringList{"B", "  clip 9"}));
        QVERIFY2(log.contains(QtWarningMsg, QStringList({"MediaMetaDataDirectoryModel: refused a location", "5000"})),
                 qPrintable(log.warningText()));
    }

    void removingAnEntryTakesItsEmptiedRowsAlong()
    {
        QTemporaryDir dir;
        TreeStore store;
        auto model = newModel();
        model->setStore(&store);
        // The pointers are kept because removeEntry() takes the entry itself, not its row.
        auto *kept = new AssetEntry(placedClip(7));
        auto *removed = new AssetEntry(placedClip(8, touch(dir.filePath(QStringLiteral("c/clip.mxf")))));
        store.addEntry(kept);
        store.addEntry(removed);
        store.removeEntry(removed);
        // The local folders held only clip 8 and are gone, while A, news, day1 and B stay for clip
        // 7.
        QCOMPARE(tree(*model), (QStringList{"A", "  news", "    day1", "      clip 7", "B", "  clip 7"}));
        store.removeEntry(kept);
        // With the last clip every remaining folder is empty, so the tree has no rows at all.
        QCOMPARE(model->rowCount(), 0);
    }

    void sequencesGoUnderTheirProject()
    {
        // Counts the calls of the project source. It is atomic, so the count holds even if the
        // source is called on another thread.
        QAtomicInt asked;
        MediaMetaDataDirectoryModel::setProjectSource([&asked] {
            asked.fetchAndAddOrdered(1);
            Kelm::ProjectData project(QStringLiteral("Evening news"), 7);
            project.setProjectUuid(uuidFor(7));
            return QList<Kelm::ProjectData>{project};
        });
        TreeStore store;
        auto model = newModel();
        model->setStore(&store);
        // Makes a sequence of one clip id, 40 plus the project id, so project 7 gets a sequence
        // with clip 47.
        auto sequence = [](int projectId) {
            return new AssetEntry(Kelm::SequencePtr(new Kelm::Sequence(QList<int>{40 + projectId}, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN)),
                                  projectId);
        };
        // Project id 0 must give no row, and neither must project 9, which the source's list
        // lacks.
        store.addEntry(sequence(0));
        store.addEntry(sequence(9)); // a project the service does not list
        store.addEntry(sequence(7));
        // The project row can appear only once the source has answered, so the test runs the event
        // loop until it is there.
        QTRY_COMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Evening news"));
        QCOMPARE(model->rowCount(model->index(0, 0)), 1);
        // A known project is found again without asking.
        store.addEntry(sequence(7));
        // Compared without waiting: the project is known by now, so the row has to be there when
        // addEntry() returns.
        QCOMPARE(model->rowCount(model->index(0, 0)), 2);
        // One call served the sequences of projects 9 and 7 together, and the later one needed
        // none.
        QCOMPARE(asked.loadAcquire(), 1);
        MediaMetaDataDirectoryModel::setProjectSource(nullptr);
    }

    void otherModesHaveOneColumnAndNoTitles()
    {
        TreeStore store;
        store.addEntry(new AssetEntry(placedClip(10)));
        // Mode 2 shows the bare tree: a single column, no titles and no icons.
        auto model = newModel(2);
        model->setStore(&store);
        QCOMPARE(model->columnCount(), 1);
        QVERIFY(!model->headerData(0, Qt::Horizontal).isValid());
        QVERIFY(!model->index(0, 0, model->index(0, 0)).data(Qt::DecorationRole).isValid());
        // Switching with the store attached must bring the full set of columns and the icons to
        // the rows already there.
        model->setViewMode(5);
        QCOMPARE(model->columnCount(), int(MediaMetaDataModel::FixedColumns));
        QCOMPARE(model->headerData(13, Qt::Horizontal).toString(), QStringLiteral("File Name"));
        QVERIFY(model->index(0, 0, model->index(0, 0)).data(Qt::DecorationRole).isValid());
    }

    // Qt shows a tool tip as rich text when it looks like markup, and an unescaped "<day 1>" would
    // then be read as a tag and vanish from the path.
    void toolTipsEscapeThePaths()
    {
        Kelm::ClipData record = clipRecord(11);
        Kelm::FileLocationData where;
        where.locations() << location(111, QStringLiteral("A"), spaceA, QStringLiteral("news <day 1>/x.mxf"));
        Kelm::VideoEssenceData video;
        video.setFile(where);
        record.setVideo({video});
        record.clearModified();
        TreeStore store;
        store.addEntry(new AssetEntry(ClipPtr(new Clip(record, false))));
        auto model = newModel();
        model->setStore(&store);
        // Goes down through A and the folder "news <day 1>" to the clip.
        const QModelIndex entryRow = model->index(0, 0, model->index(0, 0, model->index(0, 0)));
        const QString tip = entryRow.data(Qt::ToolTipRole).toString();
        // On failure the tip and the whole tree are printed, which tells a wrong row from a wrong
        // text.
        QVERIFY2(tip.contains(QStringLiteral("news &lt;day 1&gt;/x.mxf")), qPrintable(tip + tree(*model).join("|")));
    }
};

QTEST_MAIN(TestMediaMetaDataDirectoryModel)
#include "tst_mediametadatadirectorymodel.moc"
