#include "assets/sequence.h"
#include "data/userdata.h"
#include "database/databasetest.h"
#include "sequencefixture.h"
#include "support/messagelog.h"

#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::Sequence;
using Kelm::SequenceEntry;
using Kelm::SequencePtr;
using TestSupport::MariaDbServer;

namespace {

// Media space uuids: one of content type "universal", one of another type.
const QUuid universalSpace(QStringLiteral("{00000000-0000-0000-0000-0000000000a1}"));
const QUuid plainSpace(QStringLiteral("{00000000-0000-0000-0000-0000000000a2}"));
// Sequence entry ids that the bins database lists as extended.
const int extendedEntryId = 701;
const int laterUnlistedEntryId = 702;
const Media::FrameRate ntsc(30000, 1001, false);

enum Container { Mov, Mxf, Op1a, OpAtom, Avi };

Util::FileType fileTypeOf(Container container)
{
    switch (container) {
    case Mov:
        return Util::FileType::mov();
    case Mxf:
        return Util::FileType::mxf();
    case Op1a:
        return Util::FileType::mxfOp1a();
    case OpAtom:
        return Util::FileType::mxfOpAtom();
    case Avi:
        return Util::FileType::avi();
    }
    return {};
}

//! What a clip of a check is: its container, its rate and where it lies.
struct ClipKind
{
    Container container = Mov;
    Media::FrameRate rate = pal;
    QUuid space;
};

ClipPtr clipOfKind(const ClipKind &kind)
{
    static int nextId = 1000;
    const int id = ++nextId;
    return Clip::fromData(clipOf(id, QStringLiteral("clip%1").arg(id), fileTypeOf(kind.container), kind.rate, kind.space));
}

//! An entry over the first ten frames of \a clip; an extended one carries an id
//! that the bins database lists.
SequenceEntry entryOf(const ClipPtr &clip, bool extended)
{
    SequenceEntry entry(clip, clipTime(0), clipTime(9));
    if (extended)
        entry.record().setSequenceEntryID(extendedEntryId);
    return entry;
}

} // namespace

Q_DECLARE_METATYPE(ClipKind)

class TestSequenceDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void captureChainComesFromTheDatabase();
    void canAddClip_data();
    void canAddClip();
    void exportChecks();
    void onlineOnlyWhenKnown();
    void extendedIsReadOncePerEntry();

private:
    AssetsFixture m_fixture;
};

void TestSequenceDb::initTestCase()
{
    QVERIFY(m_fixture.start());
    QVERIFY(DatabaseTest::connectToServer());
    QVERIFY(DatabaseTest::resetServer());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    QVERIFY(MariaDbServer::exec(QStringList{
        QStringLiteral("INSERT INTO quillmere.media_spaces ( media_space_id, uuid, media_space_name, "
                       "media_space_content_type ) VALUES (1, '%1', 'universal', 'universal'), "
                       "(2, '%2', 'plain', 'avid')")
            .arg(universalSpace.toString(), plainSpace.toString()),
        QStringLiteral("INSERT INTO kelm_bins.playlist_extended_entries VALUES (%1, 1), (%2, 1)")
            .arg(extendedEntryId)
            .arg(laterUnlistedEntryId),
        QStringLiteral("INSERT INTO quillmere.clips VALUES (1, NULL, NULL, NULL), (3, NULL, NULL, NULL), "
                       "(5, NULL, NULL, NULL)"),
        QStringLiteral("INSERT INTO quillmere.chains ( chain_id ) VALUES (1)"),
        QStringLiteral("INSERT INTO quillmere.chunk_groups ( chunk_group_id ) VALUES (11)"),
        QStringLiteral("INSERT INTO quillmere.link_chains_groups VALUES (1, 11)"),
        QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files VALUES (11, 1, 0), (11, 3, 1)") }));
}

void TestSequenceDb::captureChainComesFromTheDatabase()
{
    QList<ClipPtr> clips;
    for (int id : { 1, 3, 5 })
        clips << Clip::fromData(clipOf(id, QStringLiteral("part%1").arg(id), Util::FileType::mov()));
    Sequence chain(Sequence::SEQUENCE_CAPTURE_CHAIN, 1);
    QCOMPARE(chain.entryCount(), 2);
    QSet<Clip *> played;
    for (const SequenceEntry &entry : chain.entries())
        played << entry.clip().data();
    QCOMPARE(played, QSet<Clip *>({ clips.at(0).data(), clips.at(1).data() }));
    QCOMPARE(chain.endTimecode(), clipTime(2 * 250 - 1));

    // The recording grew by a clip: the next request reloads the chain.
    QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files VALUES (11, 5, 2)")));
    chain.requestGenerate(false);
    QCOMPARE(chain.entryCount(), 3);
    QCOMPARE(chain.endTimecode(), clipTime(3 * 250 - 1));

    Sequence none(Sequence::SEQUENCE_CAPTURE_CHAIN, 99);
    QCOMPARE(none.entryCount(), 0);
    QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.link_chunk_groups_files WHERE clip_id = 5")));
}

void TestSequenceDb::canAddClip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("lockOwner");
    QTest::addColumn<bool>("hasEntry");
    QTest::addColumn<ClipKind>("first");
    QTest::addColumn<bool>("firstExtended");
    QTest::addColumn<ClipKind>("added");
    QTest::addColumn<bool>("mixedAllowed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");

    const int db = Sequence::SEQUENCE_DATABASE;
    const ClipKind mov{ Mov, pal, {} };
    const ClipKind op1a{ Op1a, pal, {} };
    const ClipKind opAtom{ OpAtom, pal, {} };
    const ClipKind movNtsc{ Mov, ntsc, {} };
    const ClipKind movUniversal{ Mov, pal, universalSpace };
    const ClipKind movPlain{ Mov, pal, plainSpace };
    const ClipKind avi{ Avi, pal, {} };
    const QString ok;
    const QString readOnly = "Sequence is Read Only";
    const QString rate = "Clip framerate does not match rest of sequence";
    const QString container = "Clip container is not compatible with other clips in the sequence.";
    QTest::newRow("capture chain") << int(Sequence::SEQUENCE_CAPTURE_CHAIN) << "bob" << true << op1a << false << mov
                                   << false << true << ok;
    QTest::newRow("locked by another user") << db << "bob" << true << mov << false << mov << false << false
                                            << readOnly;
    QTest::newRow("locked and empty") << db << "bob" << false << mov << false << mov << false << false << readOnly;
    QTest::newRow("writable and empty") << db << "ann" << false << mov << false << op1a << false << true << ok;
    QTest::newRow("other frame rate") << db << "ann" << true << mov << false << movNtsc << false << false << rate;
    QTest::newRow("other frame rate, extended first") << db << "ann" << true << mov << true << movNtsc << false
                                                      << true << ok;
    QTest::newRow("OP-Atom beside OP1a") << db << "ann" << true << op1a << false << opAtom << false << true << ok;
    QTest::newRow("QuickTime beside MXF") << db << "ann" << true << op1a << false << mov << false << false
                                          << container;
    QTest::newRow("MXF beside QuickTime on a plain space") << db << "ann" << true << movPlain << false << opAtom
                                                           << false << false << container;
    QTest::newRow("QuickTime beside MXF, mixed allowed") << db << "ann" << true << op1a << false << mov << true
                                                         << true << ok;
    QTest::newRow("QuickTime on a universal space") << db << "ann" << true << op1a << false << movUniversal << false
                                                    << true << ok;
    QTest::newRow("MXF beside QuickTime on a universal space") << db << "ann" << true << movUniversal << false
                                                               << opAtom << false << true << ok;
    QTest::newRow("QuickTime beside an extended MXF entry") << db << "ann" << true << op1a << true << mov << false
                                                            << true << ok;
    QTest::newRow("neither container") << db << "ann" << true << op1a << false << avi << false << true << ok;
}

void TestSequenceDb::canAddClip()
{
    QFETCH(int, type);
    QFETCH(QString, lockOwner);
    QFETCH(bool, hasEntry);
    QFETCH(ClipKind, first);
    QFETCH(bool, firstExtended);
    QFETCH(ClipKind, added);
    QFETCH(bool, mixedAllowed);
    QFETCH(bool, accepted);
    QFETCH(QString, error);
    SequencePtr sequence(new Sequence(Sequence::Type(type), type == Sequence::SEQUENCE_DATABASE ? -1 : 5));
    if (hasEntry)
        sequence->insertEntry(entryOf(clipOfKind(first), firstExtended), -1);
    sequence->setLockedBy(lockOwner);
    QString why = QStringLiteral("untouched");
    QCOMPARE(sequence->canAddClip(clipOfKind(added), mixedAllowed, &why), accepted);
    QCOMPARE(why, accepted ? QStringLiteral("untouched") : error);
    why = QStringLiteral("untouched");
    QVERIFY(!sequence->canAddClip(ClipPtr(), mixedAllowed, &why));
    QCOMPARE(why, QStringLiteral("untouched"));
}

void TestSequenceDb::exportChecks()
{
    SequencePtr sequence(new Sequence(Sequence::SEQUENCE_DATABASE, -1));
    QSet<int> wrappers{ 99 };
    QList<Media::FrameRate> rates{ ntsc };
    QVERIFY(!sequence->hasSingleWrapper(&wrappers));
    QVERIFY(!sequence->hasSingleFrameRate(&rates));
    QVERIFY(wrappers.isEmpty());
    QVERIFY(rates.isEmpty());

    const ClipPtr mxf = clipOfKind({ Op1a, pal, {} });
    sequence->insertEntry(entryOf(mxf, false), -1);
    sequence->insertEntry(entryOf(clipOfKind({ Op1a, pal, {} }), false), -1);
    QVERIFY(sequence->hasSingleWrapper(&wrappers));
    QCOMPARE(wrappers, QSet<int>({ mxf->wrapperType() }));

    // Another wrapper and another rate in an extended entry count for nothing.
    sequence->insertEntry(entryOf(clipOfKind({ Mov, ntsc, {} }), true), -1);
    QVERIFY(sequence->hasSingleWrapper(nullptr));
    QVERIFY(sequence->hasSingleFrameRate(&rates));
    QCOMPARE(rates, QList<Media::FrameRate>({ pal }));

    sequence->insertEntry(entryOf(clipOfKind({ Mov, ntsc, {} }), false), 1);
    QVERIFY(!sequence->hasSingleWrapper(&wrappers));
    QCOMPARE(wrappers.size(), 2);
    QVERIFY(!sequence->hasSingleFrameRate(&rates));
    QCOMPARE(rates, QList<Media::FrameRate>({ pal, ntsc }));
}

// Whether a clip is online is known from its file copies; a clip whose flags were
// never worked out is not taken for online, and neither is an empty sequence.
void TestSequenceDb::onlineOnlyWhenKnown()
{
    SequencePtr sequence(new Sequence(Sequence::SEQUENCE_DATABASE, -1));
    QCOMPARE(sequence->statusFlags(), 0);

    const ClipPtr online = clipOfKind({ Mov, pal, plainSpace });
    sequence->insertEntry(entryOf(online, false), -1);
    QStringList offline{ "stale" };
    QVERIFY(sequence->allFilesOnline(&offline));
    QVERIFY(offline.isEmpty());
    QCOMPARE(sequence->statusFlags(), 9);

    const ClipPtr noCopy = clipOfKind({ Mov, pal, {} });
    QVERIFY(!noCopy->isOnlineFor(Media::TimecodePeriod(clipTime(0), clipTime(9))));
    sequence->insertEntry(entryOf(noCopy, false), -1);
    QVERIFY(!sequence->allFilesOnline(&offline));
    QCOMPARE(offline, QStringList{ noCopy->displayName(Clip::FallBackToFileName) });
    QCOMPARE(sequence->statusFlags(), 0);

    // Offline but extended: not counted.
    SequencePtr extended(new Sequence(Sequence::SEQUENCE_DATABASE, -1));
    extended->insertEntry(entryOf(online, false), -1);
    extended->insertEntry(entryOf(clipOfKind({ Mov, pal, {} }), true), -1);
    QVERIFY(extended->allFilesOnline(nullptr));
}

// The project tree asks these checks at every repaint of a sequence row: the
// database is read once per stored entry, whose answer serves every later check,
// not once per entry at each check.
void TestSequenceDb::extendedIsReadOncePerEntry()
{
    SequencePtr sequence(new Sequence(Sequence::SEQUENCE_DATABASE, -1));
    sequence->insertEntry(entryOf(clipOfKind({ Op1a, pal, {} }), false), -1);
    SequenceEntry other = entryOf(clipOfKind({ Mov, ntsc, {} }), false);
    other.record().setSequenceEntryID(laterUnlistedEntryId);
    sequence->insertEntry(other, -1);
    QVERIFY(sequence->hasSingleWrapper(nullptr));

    // Were the database asked again, the entry would count from now on.
    QVERIFY(MariaDbServer::exec(QStringList{
        QStringLiteral("DELETE FROM kelm_bins.playlist_extended_entries WHERE sequence_entry_id = %1")
            .arg(laterUnlistedEntryId) }));
    QVERIFY(sequence->hasSingleWrapper(nullptr));
    QVERIFY(sequence->hasSingleFrameRate(nullptr));
}

QTEST_GUILESS_MAIN(TestSequenceDb)
#include "tst_sequencedb.moc"
