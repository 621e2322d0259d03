// The sequence browser over live sequences: rows follow the sequence, the row
// height follows the thumbnail column, the selection travels through the signal
// hub without echoes, and the menu's removals, copies and pastes reach the
// sequence (and, for stored entries, the server) or leave it as it was.

#include "../assets/sequencefixture.h"
#include "support/windowwait.h"
#include "data/sequencedata.h"
#include "data/userdata.h"
#include "media/aspectratio.h"
#include "projects/projectdroppayload.h"
#include "projects/sequencebrowser.h"
#include "projects/sequencebrowser_p.h"
#include "projects/sequencemodel.h"
#include "projects/sequenceview.h"
#include "projects/sequenceview_p.h"
#include "support/countedpauses.h"
#include "support/eventloopgap.h"
#include "support/heldpictures.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "widgets/kelmsignals.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return texts;
}

// Reads the display text of column 0, as a view would, so the tests compare what is shown and not
// what the sequence holds.
QStringList rowNames(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// The selection model lists rows in its own order, so they are sorted here and a test can compare
// them with a plain ascending list.
QList<int> selectedRows(const QAbstractItemView &view)
{
    QList<int> rows;
    for (const QModelIndex &index : view.selectionModel()->selectedRows(0))
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection, adding the rows one by one in the order given. copyAndPaste() relies on
// that order: { 3, 0, 2 } must copy "d" first. Each call to select() also emits its own selection
// change.
void selectRows(QAbstractItemView &view, const QList<int> &rows)
{
    view.selectionModel()->clearSelection();
    for (int row : rows)
        view.selectionModel()->select(view.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The settings object is shared by the whole program, so a ratio set by one test stays for the
// next until init() puts 16:9 back.
void setAspectRatio(const Media::AspectRatio &ratio)
{
    Settings::instance()->setValue(Settings::Key("playback/display-aspect-ratio"), QVariant::fromValue(ratio),
                                   Settings::SessionStore);
}

} // namespace

class TestSequenceBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsFollowTheSequence();
    void anEntryOverMidnightHasItsLength();
    void thumbnailsArriveWithoutHoldingTheTable();
    void rowHeight_data();
    void rowHeight();
    void selectionTravelsWithoutEcho();
    void activation();
    void contextMenu_data();
    void contextMenu();
    void copyAndPaste();
    void readOnlyIgnoresDelete();
    void storedEntryRemoval_data();
    void storedEntryRemoval();

private:
    //! A sequence of one entry per name over the fixture's clip, made here.
    Kelm::SequencePtr localSequence(const QStringList &names);

    AssetsFixture m_fixture;
    // The one clip behind nearly all entries. Tests tell entries apart by name, key and time
    // range, not by clip.
    Kelm::ClipPtr m_clip;
};

// The login name matters later: storedEntryRemoval() serves "ann" as the owner and expects a
// writable sequence, while a lock by "bob" makes one read-only.
void TestSequenceBrowser::initTestCase()
{
    QVERIFY(m_fixture.start());
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    m_clip = Kelm::Clip::fromData(clipOf(1, "shot", Util::FileType::mov()));
    QVERIFY(m_clip && m_clip->isValid());
}

// Runs before each data row too. Without the clearing, entries put on the clipboard by one
// contextMenu() row would bring "Paste" into the next row's menu.
void TestSequenceBrowser::init()
{
    QApplication::clipboard()->clear();
    setAspectRatio(Media::AspectRatio(16, 9, Media::AspectRatio::DisplayAspectRatio));
}

Kelm::SequencePtr TestSequenceBrowser::localSequence(const QStringList &names)
{
    return namedSequence(m_clip, names);
}

// Entries added and removed anywhere (timeline, another browser) show here.
void TestSequenceBrowser::rowsFollowTheSequence()
{
    SequenceModel model;
    // Attached before the sequence is set, so it checks the model's signals and indexes through
    // every change below and reports a breach as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Kelm::SequencePtr sequence = localSequence({ "a", "b", "c" });
    model.setSequence(sequence);
    QCOMPARE(rowNames(model), (QStringList{ "a", "b", "c" }));
    QCOMPARE(model.index(1, SequenceModel::InColumn).data().toString(), clipTime(10).toString(Media::Timecode::FormatSmpte));
    // Each entry spans ten frames with both ends counted: "b" runs from 10 to 19, which is a
    // length of 10, not 9.
    QCOMPARE(model.index(1, SequenceModel::DurationColumn).data().toString(),
             Media::Timecode::fromFrames(10, pal).toString(Media::Timecode::FormatSmpte));
    // The role gives the entry's key, the same id the selection signal carries, and not its row
    // number.
    QCOMPARE(model.index(2, 0).data(SequenceModel::EntryIdRole).toInt(), sequence->entry(2).key());

    // The last argument is the index the new entry takes, so "x" lands at row 1 and "b" moves to
    // row 2. Elsewhere -1 appends.
    sequence->insertEntry(Kelm::SequenceEntry(m_clip, clipTime(0), clipTime(4), "x", QImage(), QString()), 1);
    QCOMPARE(rowNames(model), (QStringList{ "a", "x", "b", "c" }));
    QVERIFY(sequence->removeEntry(sequence->entry(0)));
    QCOMPARE(rowNames(model), (QStringList{ "x", "b", "c" }));
    // A model without a sequence is empty and counts as writable.
    model.setSequence({});
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.isReadOnly());
}

// A 59.94 drop-frame camera clip recorded over midnight: the entry's length
// is the frames it plays.
void TestSequenceBrowser::anEntryOverMidnightHasItsLength()
{
    // Frames 50 to 59 of the last second are the first ten, frames 0 to 9 after midnight the other
    // ten. The out point thus reads as an earlier time of day than the in point, and a plain
    // difference would be negative. Drop-frame counting skips no numbers at 00:00, as that minute
    // is divisible by ten.
    const Media::FrameRate df5994(60000, 1001, true);
    const Kelm::ClipPtr clip = clipFrom(2, "night", Media::Timecode(23, 59, 59, 50, df5994), 20);
    QVERIFY(clip && clip->isValid());
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::ClipPtrList{ clip }, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN));
    SequenceModel model;
    model.setSequence(sequence);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, SequenceModel::OutColumn).data().toString(), QStringLiteral("00:00:00,04"));
    QCOMPARE(model.index(0, SequenceModel::DurationColumn).data().toString(),
             Media::Timecode::fromFrames(20, df5994).toString(Media::Timecode::FormatSmpte));
}

// The files service sits on an entry's picture: the table is drawn at once
// without it, and again when it arrives; a repaint or a copy asks no more.
void TestSequenceBrowser::thumbnailsArriveWithoutHoldingTheTable()
{
    TestSupport::HeldPictures files(Qt::green);
    QVERIFY(files.start());

    Kelm::SequencePtr sequence = localSequence({});
    // The entry carries no image of its own, only the name of a picture, so the model has to fetch
    // it from the files service.
    Kelm::SequenceEntry entry(m_clip, clipTime(0), clipTime(9), "held", QImage(), QString());
    entry.record().setThumbnail(QStringLiteral("held-back.png"));
    sequence->insertEntry(entry, -1);
    SequenceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSequence(sequence);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex cell = model.index(0, SequenceModel::ThumbnailColumn);
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    // The first read returns an empty image at once and sets off the fetch; the picture cannot
    // arrive before release() below.
    QVERIFY(cell.data(Qt::DecorationRole).value<QImage>().isNull());
    // Copying the row must neither wait for the picture nor ask for it again. The caller owns the
    // returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> copied(model.mimeData({ model.index(0, 0) }));
    QVERIFY(copied);
    const qint64 took = clock.elapsed();
    QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the table waited %1 ms").arg(took)));
    // One request for the read and the copy together. It goes out in the background, so the count
    // is polled.
    QTRY_COMPARE(files.asked(), 1);

    files.release();
    QTRY_VERIFY_WITH_TIMEOUT(!cell.data(Qt::DecorationRole).value<QImage>().isNull(), 30000);
    QVERIFY(!changed.isEmpty());
    // The change is announced for the thumbnail cell itself, which is what makes a view draw it
    // again.
    QCOMPARE(changed.last().at(0).toModelIndex(), cell);
    QCOMPARE(cell.data(Qt::DecorationRole).value<QImage>().pixelColor(0, 0), QColor(Qt::green));
    for (int repaint = 0; repaint < 3; ++repaint)
        QVERIFY(!cell.data(Qt::DecorationRole).value<QImage>().isNull());
    // Work still in the pool could send a second request later, so the count is compared only
    // after the pool has run dry.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCOMPARE(files.asked(), 1);
    QVERIFY(gap.longest() < TestSupport::guiStallLimitMs);
}

// The height is the column width less a margin of 16, divided by the aspect ratio. 336 gives 320 *
// 9 / 16 = 180, and 136 at 4:3 gives 120 * 3 / 4 = 90. A ratio that is not set counts as square,
// so 100 gives 84. A width of 16 leaves nothing and must give 0, not a negative height.
void TestSequenceBrowser::rowHeight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<Media::AspectRatio>("ratio");
    QTest::addColumn<int>("height");
    const Media::AspectRatio wide(16, 9, Media::AspectRatio::DisplayAspectRatio);
    QTest::newRow("336 at 16:9") << 336 << wide << 180;
    QTest::newRow("only the margin") << 16 << wide << 0;
    QTest::newRow("no ratio: square") << 100 << Media::AspectRatio() << 84;
    QTest::newRow("4:3") << 136 << Media::AspectRatio(4, 3, Media::AspectRatio::DisplayAspectRatio) << 90;
}

// Every row, old and new, is as high as a thumbnail filling the column's width.
void TestSequenceBrowser::rowHeight()
{
    QFETCH(int, width);
    QFETCH(Media::AspectRatio, ratio);
    QFETCH(int, height);
    SequenceBrowser browser;
    browser.setSequence(localSequence({ "a", "b" }));
    setAspectRatio(ratio);
    auto *d = browser.findChild<SequenceBrowser::SequenceBrowserPrivate *>();
    // Called directly, so the browser takes up the ratio just stored before the column width is
    // applied.
    d->onAspectRatioChanged();
    // Narrower than the header lets a user make it: the slot itself.
    d->onSectionResized(SequenceModel::ThumbnailColumn, -1, width);
    QHeaderView *rows = browser.view()->verticalHeader();
    QCOMPARE(rows->sectionSize(0), height);
    QCOMPARE(rows->sectionSize(1), height);
    // A row added after the resize must get the same height without another resize.
    browser.sequence()->insertEntry(Kelm::SequenceEntry(m_clip, clipTime(0), clipTime(4), "c", QImage(), QString()), -1);
    QCOMPARE(rows->sectionSize(2), height);
    // Other columns leave the rows alone.
    d->onSectionResized(SequenceModel::NameColumn, -1, 500);
    // Taken for the thumbnail column, a width of 500 at 16:9 would have given 484 * 9 / 16, about
    // 272.
    QCOMPARE(rows->sectionSize(0), height);
}

// The browser announces its selection once and does not take its own echo back;
// another view's selection replaces it, and ids it does not know select nothing.
void TestSequenceBrowser::selectionTravelsWithoutEcho()
{
    SequenceBrowser browser;
    Kelm::SequencePtr sequence = localSequence({ "a", "b", "c", "d" });
    browser.setSequence(sequence);
    SequenceView &view = *browser.view();
    // The hub is one object for the whole program. The spy starts after the sequence is set, so
    // only the selections below are counted.
    QSignalSpy announced(KelmSignals::instance(), &KelmSignals::signalSequenceSelectionChanged);

    view.selectionModel()->select(view.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(announced.count(), 1);
    // The signal carries entry keys, not rows, so another view with a different order can still
    // find the entries.
    QCOMPARE(announced.last().first().value<QList<int>>(), QList<int>{ sequence->entry(2).key() });
    QCOMPARE(selectedRows(view), QList<int>{ 2 });

    // Stands in for another view. The spy counts this emission as the second; an echo from the
    // browser would make it three.
    emit KelmSignals::instance()->signalSequenceSelectionChanged({ sequence->entry(0).key(), sequence->entry(3).key() });
    QCOMPARE(selectedRows(view), (QList<int>{ 0, 3 }));
    QCOMPARE(announced.count(), 2); // only the emission above: no echo back out

    // An unknown id does not leave rows 0 and 3 selected: the incoming list replaces the selection
    // even when nothing in it matches.
    emit KelmSignals::instance()->signalSequenceSelectionChanged({ 987654 });
    QCOMPARE(selectedRows(view), QList<int>());
}

// Enter plays the entry within its sequence; with Shift, only its clip.
void TestSequenceBrowser::activation()
{
    SequenceBrowser browser;
    Kelm::SequencePtr sequence = localSequence({ "a", "b" });
    browser.setSequence(sequence);
    browser.show();
    QVERIFY(TestSupport::exposed(&browser));
    SequenceView *view = browser.view();
    view->setFocus();
    // Return acts on the current row, so one has to be set before the key is sent.
    view->setCurrentIndex(view->model()->index(1, 0));
    QSignalSpy entries(&browser, &SequenceBrowser::sequenceEntryActivated);
    QSignalSpy clips(&browser, &SequenceBrowser::clipActivated);

    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(entries.count(), 1);
    QCOMPARE(entries.first().at(0).value<Kelm::SequencePtr>(), sequence);
    QCOMPARE(entries.first().at(1).value<Kelm::SequenceEntry>().key(), sequence->entry(1).key());
    QCOMPARE(clips.count(), 0);

    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    // Still one: Shift sends the clip signal instead of the entry signal, not in addition to it.
    QCOMPARE(entries.count(), 1);
    QCOMPARE(clips.count(), 1);
    QCOMPARE(clips.first().first().value<Kelm::ClipPtr>(), m_clip);

    // The menu's "Open Parent Clip" asks for the clip too.
    QTest::keyClick(view, Qt::Key_Shift); // lets the Shift go
    selectRows(*view, { 0 });
    // The private slot is called without opening a menu. It works from the selection, set to row 0
    // just before.
    view->findChild<SequenceView::SequenceViewPrivate *>()->onOpenCurrentItem();
    QCOMPARE(clips.count(), 2);
    QCOMPARE(entries.count(), 1);
}

// "Remove" needs a selection and a writable sequence, "Open Parent Clip" exactly one selected row,
// "Copy" a selection, and "Paste" entries on the clipboard and a writable sequence. Up to five
// names are spelled out; the sixth turns the text into plain "entries", so the first two rows test
// both sides of that limit.
void TestSequenceBrowser::contextMenu_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<QStringList>("actions");
    const QStringList six{ "a", "b", "c", "d", "e", "f" };
    QTest::newRow("six names") << six << QList<int>{ 0, 1, 2, 3, 4, 5 } << false << false
                               << QStringList{ "Remove entries from Sequence", "Copy" };
    QTest::newRow("five names") << six << QList<int>{ 0, 1, 2, 3, 4 } << false << false
                                << QStringList{ "Remove 'a, b, c, d, e' from Sequence", "Copy" };
    QTest::newRow("one") << six << QList<int>{ 2 } << false << true
                         << QStringList{ "Remove 'c' from Sequence", "Open Parent Clip of 'c'", "Copy", "Paste" };
    // Without a name the texts drop the quoted part, and a single entry gets the shorter "Remove
    // entry".
    QTest::newRow("one unnamed") << QStringList{ "" } << QList<int>{ 0 } << false << false
                                 << QStringList{ "Remove entry", "Open Parent Clip", "Copy" };
    QTest::newRow("two unnamed") << QStringList{ "", "" } << QList<int>{ 0, 1 } << false << false
                                 << QStringList{ "Remove entries from Sequence", "Copy" };
    QTest::newRow("read-only") << six << QList<int>{ 1 } << true << true
                               << QStringList{ "Open Parent Clip of 'b'", "Copy" };
    QTest::newRow("nothing selected") << six << QList<int>() << false << true << QStringList{ "Paste" };
    QTest::newRow("nothing to offer") << six << QList<int>() << true << true << QStringList();
}

void TestSequenceBrowser::contextMenu()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, selected);
    QFETCH(bool, readOnly);
    QFETCH(bool, clipboard);
    QFETCH(QStringList, actions);
    // Unnamed entries have no clip to take a name from either.
    Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
    for (const QString &name : names)
        sequence->insertEntry(Kelm::SequenceEntry(name.isEmpty() ? Kelm::ClipPtr() : m_clip, clipTime(0), clipTime(9),
                                                  name, QImage(), QString()),
                              -1);
    // A lock held under a name other than the login makes the sequence read-only, which hides
    // "Remove" and "Paste".
    if (readOnly)
        sequence->setLockedBy(QStringLiteral("bob"));
    // The list is empty on purpose: the presence of this format is enough for "Paste" to be
    // offered. The clipboard takes ownership of the data, so it is not deleted here.
    if (clipboard) {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("application/sequence.entry.list"), ProjectDropPayload::writeSequenceEntries({}));
        QApplication::clipboard()->setMimeData(data);
    }
    SequenceBrowser browser;
    browser.setSequence(sequence);
    selectRows(*browser.view(), selected);
    QMenu menu;
    // Only fills the menu. Showing it would start a nested event loop and block the test. The
    // result says whether there is anything to show, so it must be false for an empty menu.
    const bool offered = browser.view()->findChild<SequenceView::SequenceViewPrivate *>()->buildContextMenu(&menu);
    QCOMPARE(actionTexts(menu), actions);
    QCOMPARE(offered, !actions.isEmpty());
}

// Copy puts the selected rows on the clipboard in the tree's entry form; paste
// inserts them after the first selected row. Without a selection the clipboard stays.
void TestSequenceBrowser::copyAndPaste()
{
    SequenceBrowser browser;
    Kelm::SequencePtr sequence = localSequence({ "a", "b", "c", "d" });
    browser.setSequence(sequence);
    SequenceView &view = *browser.view();
    auto *menu = view.findChild<SequenceView::SequenceViewPrivate *>();

    auto *before = new QMimeData;
    before->setText(QStringLiteral("kept"));
    QApplication::clipboard()->setMimeData(before);
    // Nothing is selected yet, so the text put there before must survive.
    menu->onCopyToClipBoard();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

    selectRows(view, { 3, 0, 2 });
    menu->onCopyToClipBoard();
    const QByteArray payload =
        QApplication::clipboard()->mimeData()->data(QStringLiteral("application/sequence.entry.list"));
    // The payload opens with a 32-bit count, read here by hand; the project's own reader then
    // parses the whole payload.
    QDataStream in(payload);
    qint32 count = 0;
    in >> count;
    QCOMPARE(count, 3);
    const QList<DroppedRange> ranges = ProjectDropPayload::sequenceEntries(payload);
    QCOMPARE(ranges.size(), 3);
    // In the order the rows were selected.
    QCOMPARE(ranges.first().clipId, m_clip->id());
    QCOMPARE(ranges.first().name, QStringLiteral("d"));
    // "d" is the fourth entry of ten frames: 3 * 10 = 30 to 39.
    QCOMPARE(ranges.first().in, clipTime(30));
    QCOMPARE(ranges.first().out, clipTime(39));

    // Replaces the copied selection. With row 1 selected the paste goes in from row 2, between "b"
    // and "c", and keeps the clipboard's order; four entries and three pasted ones make seven.
    selectRows(view, { 1 });
    menu->onPasteFromClipBoard();
    QStringList pasted;
    for (const DroppedRange &range : ranges)
        pasted << range.name;
    QCOMPARE(rowNames(*view.model()), (QStringList{ "a", "b" } + pasted + QStringList{ "c", "d" }));
    QCOMPARE(sequence->entryCount(), 7);
}

// Nothing is removed or pasted into a sequence someone else holds.
void TestSequenceBrowser::readOnlyIgnoresDelete()
{
    SequenceBrowser browser;
    Kelm::SequencePtr sequence = localSequence({ "a", "b" });
    browser.setSequence(sequence);
    // A complete range over a known clip, so the paste below is refused because of the lock and
    // not for want of something to paste.
    DroppedRange range;
    range.clipId = m_clip->id();
    range.in = clipTime(0);
    range.out = clipTime(9);
    auto *copy = new QMimeData;
    copy->setData(QStringLiteral("application/sequence.entry.list"), ProjectDropPayload::writeSequenceEntries({ range }));
    QApplication::clipboard()->setMimeData(copy);
    // Locked only after the browser has the sequence: the model must notice a lock that comes
    // later.
    sequence->setLockedBy(QStringLiteral("bob"));
    QVERIFY(browser.model()->isReadOnly());
    selectRows(*browser.view(), { 0 });
    auto *menu = browser.view()->findChild<SequenceView::SequenceViewPrivate *>();
    menu->onDeleteCurrentItem();
    menu->onPasteFromClipBoard();
    // The model refuses by itself too, so callers that go past the menu's slots cannot remove a
    // row either.
    QVERIFY(!browser.model()->removeRows(0, 1));
    QCOMPARE(sequence->entryCount(), 2);
    QCOMPARE(rowNames(*browser.model()), (QStringList{ "a", "b" }));
}

// Status 0 stands for no answer at all: the test then drops the connection instead of replying.
void TestSequenceBrowser::storedEntryRemoval_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("removed");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("403") << 403 << false;
    QTest::newRow("409") << 409 << false;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("no answer") << 0 << false;
}

// A stored entry leaves the table only once the server deleted it; otherwise the
// row stays and the browser says why.
void TestSequenceBrowser::storedEntryRemoval()
{
    QFETCH(int, status);
    QFETCH(bool, removed);
    // Each data row gets its own sequence id, 701 and up, so none works on the sequence or the
    // routes of an earlier row.
    static int nextId = 700;
    const int id = ++nextId;
    Kelm::SequenceData record;
    record.setSequenceID(id);
    record.setName(QStringLiteral("Edit"));
    QList<Kelm::SequenceEntryData> entries;
    for (int i = 0; i < 2; ++i) {
        // Entry 0 covers frames 0 to 9 and has id 800, entry 1 covers 10 to 19 and has id 801. Row
        // 1 is the one removed, so its id is the one in the DELETE route.
        Kelm::SequenceEntryData entry(m_clip->id(), clipTime(i * 10), clipTime(i * 10 + 9),
                                      QStringLiteral("stored %1").arg(i), QString(), QString());
        entry.setSequenceEntryID(800 + i);
        entry.setSequence(id, i);
        entries << entry;
    }
    record.setEntries(entries);
    const Kelm::EntryOwner owner(QStringLiteral("ann"), 1);
    HttpStandIn &server = m_fixture.server;
    const QByteArray path = "/sequences/" + QByteArray::number(id);
    // The sequence and its owner are served before Sequence::get() below asks for them.
    server.addRoute("GET", path, { HttpStandIn::json(record.toJSON(0)) });
    server.addRoute("GET", path + "/owner", { HttpStandIn::json(owner.toJSON()) });
    TestSupport::HttpStandInReply reply = HttpStandIn::json(QVariantMap(), status);
    reply.drop = status == 0;
    server.addRoute("DELETE", "/sequence_entries/801", { reply });
    Kelm::SequencePtr sequence = Kelm::Sequence::get(id, 1);
    QVERIFY(sequence && sequence->entryCount() == 2);
    QVERIFY(!sequence->isReadOnly());

    SequenceBrowser browser;
    browser.setSequence(sequence);
    QSignalSpy errors(&browser, &SequenceBrowser::error);
    selectRows(*browser.view(), { 1 });
    // Failed requests may now be repeated. The switch belongs to a shared object and a failing
    // QCOMPARE returns early, so the guard turns it off on every way out.
    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    browser.view()->findChild<SequenceView::SequenceViewPrivate *>()->onDeleteCurrentItem();
    // The row leaves at once; the server's answer comes later, off this thread.
    QCOMPARE(rowNames(*browser.model()), QStringList{ "stored 0" });
    // The DELETE runs on the pool. Waiting for the pool does not run this thread's event loop, so
    // the posted result has to be delivered by hand afterwards; without that a refused entry would
    // not be back in the table yet.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    const QStringList left = removed ? QStringList{ "stored 0" } : QStringList{ "stored 0", "stored 1" };
    QCOMPARE(rowNames(*browser.model()), left);
    // The sequence must agree with the table: after a refusal the entry is back in both, in its
    // old place.
    QCOMPARE(sequence->entryCount(), left.size());
    QCOMPARE(errors.count(), removed ? 0 : 1);
    if (!removed)
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("'stored 1' could not be removed from the sequence."));
    // Any pause between repeated tries must happen off the GUI thread, or the window would freeze.
    QCOMPARE(pauses.onGui.load(), 0);
    // Looks for at least one DELETE rather than an exact number, as a failing request may be sent
    // more than once.
    bool asked = false;
    for (const auto &request : server.requests())
        asked = asked || (request.method == "DELETE" && request.target == "/sequence_entries/801");
    QVERIFY(asked);
}

QTEST_MAIN(TestSequenceBrowser)
#include "tst_sequencebrowser.moc"
