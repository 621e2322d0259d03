#include "assets/assetsfixture.h"
#include "support/windowwait.h"
#include "browser/assetentry.h"
#include "browser/assetmetadatamodel.h"
#include "browser/assetmetadatapanel.h"
#include "browser/assetview.h"
#include "data/clipdata.h"
#include "data/userdata.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "util/retrydelay.h"
#include "util/settings.h"

#include "support/xvfbdisplay.h"

#include <QtTest>

#include <QSemaphore>
#include <QTableView>

#include <atomic>
#include <memory>

using AssetMetaData::FilteredModel;
using AssetMetaData::Model;
using Kelm::Clip;
using Kelm::ClipPtr;

namespace {

const Media::FrameRate pal(25, 1, false);

// Builds one clip record with an optional video essence and audioTracks equal audio essences.
// Without tracks the loop body does not run and sampleRate goes unused, which is why the "none"
// row of audioRows_data() can pass 0 for it.
Kelm::ClipData clipWith(int id, int audioTracks, int sampleRate, bool video = true)
{
    Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
    if (video) {
        Kelm::VideoEssenceData essence;
        essence.setFrameRate(pal);
        essence.setSize(Media::FrameSize(1920, 1080));
        essence.setTimecodeStart(Media::Timecode(10, 0, 0, 0, pal));
        // The end timecode counts as part of the clip: from 10:00:00:00 to 10:01:00:00 at 25
        // frames a second is 1500 frames, and the end frame makes it 1501. The duration test
        // relies on this when it expects 00:01:00:01.
        essence.setTimecodeEnd(Media::Timecode(10, 1, 0, 0, pal));
        record.setVideo({essence});
    }
    for (int i = 0; i < audioTracks; ++i) {
        Kelm::AudioEssenceData audio;
        audio.setSampleRate(sampleRate);
        audio.setBitDepth(24);
        // audioRows() expects this text to show as plain "PCM", so the model cannot compare the
        // whole name but has to find the format within it.
        audio.setCompression(QStringLiteral("weird-pcm-s24"));
        record.audio() << audio;
    }
    record.asset().setComment(QStringLiteral("first comment"));
    // Drops the marks left by the setters above, so that the clip starts out like one just loaded.
    // The tests that look at isModified() or at the requests sent would otherwise see this set-up
    // as an edit.
    record.clearModified();
    return record;
}

// Takes the property number as the row and reads column 1, where the value stands. This works on
// the source model only: in a FilteredModel the rows close up and the numbers no longer match.
QString valueOf(const Model &model, int property, int role = Qt::DisplayRole)
{
    return model.index(property, 1).data(role).toString();
}

// Lists what a filter with these sections lets through, as row numbers of the source model, so the
// result can be compared with property numbers. The filter lives for this call only, and the same
// model can be given another asset and asked again.
QList<int> acceptedRows(Model *model, int sections)
{
    FilteredModel filtered(model, sections);
    QList<int> rows;
    for (int row = 0; row < filtered.rowCount(); ++row)
        rows << filtered.mapToSource(filtered.index(row, 0)).row();
    return rows;
}

//! The product's retries for the scope of a test, with the back-off's pauses
//! counted instead of slept, and those that ran on the GUI thread told apart.
struct RetriesOn
{
    // The replaced sleeper is kept for the destructor. The new one returns at once, so a back-off
    // costs no time, and it counts only when the pause was asked for on the GUI thread. It writes
    // through the captured this pointer, so the object has to stay alive and in place while it is
    // installed.
    RetriesOn()
    {
        KelmAPI::instance()->setRetry(true);
        previous = Util::setRetrySleeper([this](quint64) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++pausesOnGuiThread;
        });
    }
    // Puts the earlier sleeper back but switches retries off, whatever they were before. Two of
    // these objects must therefore not be nested: the end of the inner one would take the retries
    // from the outer one.
    ~RetriesOn()
    {
        Util::setRetrySleeper(previous);
        KelmAPI::instance()->setRetry(false);
    }
    Util::RetrySleeper previous;
    std::atomic<int> pausesOnGuiThread{ 0 };
};

// Both ends are included, so range(0, 11) gives twelve rows. A last below first gives an empty
// list.
QList<int> range(int first, int last)
{
    QList<int> rows;
    for (int row = first; row <= last; ++row)
        rows << row;
    return rows;
}

} // namespace

// The fixture is a member, so the same server serves each test in turn. A route or a recorded
// request left behind by one test would change what the next one sees.
class TestAssetMetaDataPanel : public QObject
{
    Q_OBJECT

    AssetsFixture m_fixture;

private slots:
    // If the server does not start, the failed check here makes QtTest skip the tests. The comment
    // search check is set on the class, not on one filter, and answers false for the whole run, so
    // the accepted rows do not depend on what a real check would say.
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        FilteredModel::setCommentSearchCheck([] { return false; });
    }

    // QtTest calls this after each data row, failed ones included. The rights check is shared by
    // the whole program, so it has to go here or the rights of one row would decide the next.
    void cleanup()
    {
        AssetView::setFeatureCheck(nullptr);
        m_fixture.server.clearRoutes();
        m_fixture.server.clearRequests();
    }

    // Width alone settles the larger names: 2048 is 2K even at a height of 858, and 3584 is 3.5K
    // at a height of 100. The rate matters for the small ones, where 720 by 576 is PAL at 25 but
    // only SD at 50. A width of 0 gives Unknown although the height is set.
    void videoFormatNames_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rateNumerator");
        QTest::addColumn<int>("rateDenominator");
        QTest::addColumn<QString>("name");
        QTest::newRow("4K DCI") << 4096 << 2160 << 25 << 1 << "4K";
        QTest::newRow("UHD") << 3840 << 2160 << 25 << 1 << "4K UHD";
        QTest::newRow("HD") << 1920 << 1080 << 25 << 1 << "HD";
        QTest::newRow("PAL") << 720 << 576 << 25 << 1 << "PAL";
        QTest::newRow("PAL size at 50") << 720 << 576 << 50 << 1 << "SD";
        QTest::newRow("NTSC") << 720 << 486 << 30000 << 1001 << "NTSC";
        QTest::newRow("2K any height") << 2048 << 858 << 24 << 1 << "2K";
        QTest::newRow("6K by width") << 6144 << 3160 << 24 << 1 << "6K";
        QTest::newRow("3.5K any height") << 3584 << 100 << 24 << 1 << "3.5K";
        QTest::newRow("small") << 640 << 360 << 25 << 1 << "SD";
        QTest::newRow("no size") << 0 << 1080 << 25 << 1 << "Unknown";
    }

    // Calls the naming function on the class, without a clip or a model. The rate travels as
    // numerator and denominator so that 30000/1001 reaches it exactly and not as a rounded 29.97.
    void videoFormatNames()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rateNumerator);
        QFETCH(int, rateDenominator);
        QFETCH(QString, name);
        const Media::FrameFormat format(Media::DominanceProgressive, 0, Media::FrameRate(rateNumerator, rateDenominator, false),
                                        width, height, Media::AspectRatio(), Media::PackingInvalid);
        QCOMPARE(Model::videoFormatName(format), name);
    }

    // A rate of whole kilohertz is written without decimals, 48000 as "48 kHz", and any other with
    // three, 44100 as "44.100 kHz". A single track reads "A1" and not a range, and a clip without
    // audio shows a dash in each of these rows.
    void audioRows_data()
    {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<QString>("tracksText");
        QTest::addColumn<QString>("typeText");
        QTest::newRow("eight at 48k") << 8 << 48000 << "48 kHz" << "A1-A8" << "PCM";
        QTest::newRow("one at 44.1k") << 1 << 44100 << "44.100 kHz" << "A1" << "PCM";
        QTest::newRow("none") << 0 << 0 << "-" << "-" << "-";
    }

    void audioRows()
    {
        QFETCH(int, tracks);
        QFETCH(int, rate);
        Model model;
        model.setAsset(AssetEntry(ClipPtr(new Clip(clipWith(1, tracks, rate), false))));
        QTEST(valueOf(model, Model::AudioSampleRate), "rateText");
        QTEST(valueOf(model, Model::AudioTracks), "tracksText");
        QTEST(valueOf(model, Model::AudioFileType), "typeText");
        // The bit depth needs no data column: clipWith() gives every track 24 bits, so only
        // whether there are tracks changes the text.
        QCOMPARE(valueOf(model, Model::AudioBitDepth), tracks ? QStringLiteral("24 bit") : QStringLiteral("-"));
    }

    void rowsFollowTheKindOfAsset()
    {
        Model model;
        // The tester checks the model's indexes and signals at each change below and reports a
        // breach as a test failure. With the model as its parent it is deleted together with it.
        new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        model.setAsset(AssetEntry(ClipPtr(new Clip(clipWith(2, 2, 48000), false))));
        // The property numbers run in blocks: 0 to 11 general, 12 to 18 video, 19 to 23 audio, 30
        // to 32 comment. A property added in the middle of the enum shifts the blocks after it,
        // and these ranges have to move along.
        QCOMPARE(acceptedRows(&model, FilteredModel::General), range(0, 11));
        QCOMPARE(acceptedRows(&model, FilteredModel::VideoSection | FilteredModel::AudioSection), range(12, 23));
        QCOMPARE(acceptedRows(&model, FilteredModel::CommentSection), range(30, 32));

        // A clip without video hides the seven video rows.
        model.setAsset(AssetEntry(ClipPtr(new Clip(clipWith(3, 2, 48000, false), false))));
        QCOMPARE(acceptedRows(&model, FilteredModel::VideoSection | FilteredModel::AudioSection), range(19, 23));

        // A file: name, the dates and places, and the comment; no clip texts.
        Kelm::FileData file;
        file.setFileID(9);
        model.setAsset(AssetEntry(Kelm::FilePtr(new Kelm::File(Kelm::FileLocationData(file), false))));
        // The clip texts that drop out for a file are rows 1 to 4, so row 0 and rows 5 to 11
        // remain.
        QCOMPARE(acceptedRows(&model, FilteredModel::General), QList<int>{0} + range(5, 11));
        QCOMPARE(acceptedRows(&model, FilteredModel::VideoSection), QList<int>());
    }

    // Scene and comment need the write right alone, name and tape need both rights, and the
    // capture time stays closed even with both. The update-all right does not stand in for the
    // write right, as "scene without write" shows.
    void editingFollowsTheUsersRights_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<int>("property");
        QTest::addColumn<bool>("editable");
        const int write = Kelm::MetaDataWritesFeature;
        const int all = Kelm::UpdateAllMetaDataFeature;
        QTest::newRow("scene with write") << write << int(Model::Scene) << true;
        QTest::newRow("scene without write") << all << int(Model::Scene) << false;
        QTest::newRow("name with write only") << write << int(Model::Name) << false;
        QTest::newRow("name with both") << (write | all) << int(Model::Name) << true;
        QTest::newRow("tape with write only") << write << int(Model::Tape) << false;
        QTest::newRow("tape with both") << (write | all) << int(Model::Tape) << true;
        QTest::newRow("comment with write") << write << int(Model::Comment) << true;
        QTest::newRow("comment without rights") << 0 << int(Model::Comment) << false;
        QTest::newRow("captured never") << (write | all) << int(Model::Captured) << false;
    }

    // Checks that the item flags and setData() give the same answer. The flags only keep a view
    // from opening an editor; code that calls setData() directly must be refused by the setter
    // itself.
    void editingFollowsTheUsersRights()
    {
        QFETCH(int, features);
        QFETCH(int, property);
        QFETCH(bool, editable);
        // A question about several rights at once is answered yes only when all of them are held:
        // with the write bit alone, asking for both gives false. The features are captured by
        // value because the check stays installed until cleanup(), after this function has
        // returned.
        AssetView::setFeatureCheck([features](int wanted) { return (features & wanted) == wanted; });
        // The service takes what the rights allow (a refusal would be final and read back).
        for (const char *path : { "/metadata/*", "/captures/*", "/assets/*" })
            m_fixture.server.addRoute("PUT", path, { TestSupport::HttpStandIn::json(QVariantMap()) });
        ClipPtr clip(new Clip(clipWith(4, 1, 48000), false));
        Model model;
        model.setAsset(AssetEntry(clip));
        const QModelIndex cell = model.index(property, 1);
        QCOMPARE(bool(model.flags(cell) & Qt::ItemIsEditable), editable);
        // Has to exist before setData() is called, since the refusal is reported during that call.
        TestSupport::MessageLog log;
        QCOMPARE(model.setData(cell, QStringLiteral("typed"), Qt::EditRole), editable);
        // An edit is sent off the GUI thread, so its request comes a little later.
        if (editable)
            QTRY_VERIFY_WITH_TIMEOUT(!m_fixture.server.requests().isEmpty(), 10000);
        else
            QVERIFY(m_fixture.server.requests().isEmpty());
        // An accepted edit must show in the table. For a refused one the message is looked for
        // only with the capture time, the property that is closed whatever the rights; the other
        // refusals here come from missing rights.
        if (editable)
            QCOMPARE(valueOf(model, property), QStringLiteral("typed"));
        else if (property == Model::Captured)
            QVERIFY(log.contains(QStringLiteral("Can't update this field")));
    }

    // Grants every right, so each false below comes from the value, the read-only switch or the
    // missing clip and not from the rights check.
    void nothingWrittenIsFalse()
    {
        AssetView::setFeatureCheck([](int) { return true; });
        ClipPtr clip(new Clip(clipWith(5, 1, 48000), false));
        Model model;
        model.setAsset(AssetEntry(clip));
        // The same text again, and a read-only model: nothing goes out.
        QVERIFY(!model.setData(model.index(Model::Name, 1), clip->name(), Qt::EditRole));
        // This is the text clipWith() stored, so the edit changes nothing.
        QVERIFY(!model.setData(model.index(Model::Comment, 1), QStringLiteral("first comment"), Qt::EditRole));
        model.setReadOnly(true);
        QVERIFY(!model.setData(model.index(Model::Scene, 1), QStringLiteral("2"), Qt::EditRole));
        QVERIFY(!(model.flags(model.index(Model::Scene, 1)) & Qt::ItemIsEditable));
        // An entry without a clip writes no clip text.
        Model empty;
        empty.setAsset(AssetEntry());
        QVERIFY(!empty.setData(empty.index(Model::Scene, 1), QStringLiteral("2"), Qt::EditRole));
        QVERIFY(m_fixture.server.requests().isEmpty());
    }

    // The metadata service is slow (it holds its answers until the test lets them
    // go) or busy (503): the client's retries stay on, as in the product, and the
    // window goes on while the edits travel, which reach the service in the order
    // they were made.
    void editsTravelWithoutStallingTheWindow_data()
    {
        // "held" makes the service wait for the test before it answers, "busy" is the number of
        // requests turned away with 503 before the first success, and "id" gives each row a clip
        // of its own.
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("busy");
        QTest::addColumn<int>("id");
        QTest::newRow("slow") << true << 0 << 20;
        QTest::newRow("busy, then answering") << false << 2 << 22;
        QTest::newRow("slow and busy") << true << 1 << 24;
    }

    // Makes three edits in a row, name, tape and name again, while no answer has come yet when the
    // service is held. It then lets the answers go and checks the order of arrival, the longest
    // pause of the event loop and the thread the retries waited on.
    void editsTravelWithoutStallingTheWindow()
    {
        QFETCH(bool, held);
        QFETCH(int, busy);
        QFETCH(int, id);
        AssetView::setFeatureCheck([](int) { return true; });
        RetriesOn retries;
        // The handler is copied into two routes that stay until cleanup(), longer than this
        // function's locals. Shared ownership keeps the gate and the counter alive for as long as
        // a route can still be called.
        auto gate = std::make_shared<QSemaphore>();
        auto answered = std::make_shared<std::atomic<int>>(0);
        const auto handler = [gate, answered, held, busy](const TestSupport::HttpStandInRequest &) {
            // Bounded so that a client that never lets the test go on still ends.
            if (held)
                gate->tryAcquire(1, 5000);
            // fetch_add() returns the count before the increment. With busy at 2 the requests
            // numbered 0 and 1 get a 503 and the third succeeds. Both routes share the counter, so
            // a request for the tape uses up a refusal just as one for the name does.
            if (answered->fetch_add(1) < busy)
                return TestSupport::HttpStandIn::json(QVariantMap{ { "error", "busy" } }, 503);
            return TestSupport::HttpStandIn::json(QVariantMap());
        };
        m_fixture.server.addRoute("PUT", "/metadata/*", handler);
        m_fixture.server.addRoute("PUT", "/captures/*", handler);
        ClipPtr clip(new Clip(clipWith(id, 1, 48000), false));
        Model model;
        model.setAsset(AssetEntry(clip));
        // Created before the first edit, so that the time spent inside setData() is measured too.
        TestSupport::EventLoopGap gap;
        QVERIFY(model.setData(model.index(Model::Name, 1), QStringLiteral("first"), Qt::EditRole));
        QVERIFY(model.setData(model.index(Model::Tape, 1), QStringLiteral("T2"), Qt::EditRole));
        QVERIFY(model.setData(model.index(Model::Name, 1), QStringLiteral("second"), Qt::EditRole));
        // What the table shows changes as the setter returns.
        QCOMPARE(valueOf(model, Model::Name), QStringLiteral("second"));
        QCOMPARE(clip->captureData().tape(), QStringLiteral("T2"));
        // Each held request takes one permit. A hundred are far more than these edits and their
        // retries use, so from here on no answer waits.
        gate->release(100);
        // The marks go as a part is taken for sending: wait for what the service got.
        const auto lastName = [this] {
            // Before the first request has arrived the list is empty, and last() must not be
            // called on it; an empty text simply keeps the wait going.
            const auto puts = requestsUnder(m_fixture.server, "PUT", "/metadata/");
            return puts.isEmpty() ? QString() : requestJson(puts.last()).toMap().value("clip_name").toString();
        };
        // Name and tape travel to different paths, so both have to be seen. The macro runs the
        // event loop between its tries, which also keeps the gap measurement going during the
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(lastName() == QStringLiteral("second")
                                     && !requestsUnder(m_fixture.server, "PUT", "/captures/").isEmpty()
                                     && !clip->metaData().isModified() && !clip->captureData().isModified(),
                                 20000);
        // Read once, so that the value checked and the value printed on failure are the same.
        const qint64 longest = gap.longest();
        QVERIFY2(longest < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        QVERIFY2(retries.pausesOnGuiThread == 0, "a retry pause ran on the GUI thread");
        QStringList names;
        for (const auto &put : requestsUnder(m_fixture.server, "PUT", "/metadata/"))
            names << requestJson(put).toMap().value("clip_name").toString();
        // A name changed again before it went is sent once, with its latest text.
        QVERIFY(!names.isEmpty());
        QCOMPARE(names.last(), QStringLiteral("second"));
        // Looks for a "first" after the earliest "second". The lists first, second and second,
        // second both pass, the latter being a retry, while second, first would mean that an old
        // name overtook the new one.
        QCOMPARE(names.indexOf(QStringLiteral("first"), names.indexOf(QStringLiteral("second"))), -1);
        QVERIFY(!requestsUnder(m_fixture.server, "PUT", "/captures/").isEmpty());
    }

    // A service that stays busy through every retry: the window still goes on, the
    // failure is reported, and the edit is kept, shown and marked, so that the next
    // write-back pass sends it once the service answers.
    void lastingFailureIsReportedAndKept()
    {
        AssetView::setFeatureCheck([](int) { return true; });
        RetriesOn retries;
        // The one reply in the list has to serve the first attempt and each retry, so the client
        // runs out of attempts without a success.
        m_fixture.server.addRoute("PUT", "/metadata/*",
                                  QList<TestSupport::HttpStandInReply>{
                                      TestSupport::HttpStandIn::json(QVariantMap{ { "error", "busy" } }, 503) });
        ClipPtr clip(new Clip(clipWith(26, 1, 48000), false));
        Model model;
        model.setAsset(AssetEntry(clip));
        TestSupport::MessageLog log;
        TestSupport::EventLoopGap gap;
        QVERIFY(model.setData(model.index(Model::Name, 1), QStringLiteral("kept"), Qt::EditRole));
        // The warning is the sign that the client has given up. The checks below are about the
        // state after the last retry, so they must not run before it.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, "Clip::sendChanges - could not write"), 20000);
        const qint64 longest = gap.longest();
        QVERIFY2(longest < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        QVERIFY2(retries.pausesOnGuiThread == 0, "a retry pause ran on the GUI thread");
        QVERIFY(!requestsUnder(m_fixture.server, "PUT", "/metadata/").isEmpty());
        QCOMPARE(valueOf(model, Model::Name), QStringLiteral("kept"));
        QVERIFY(clip->metaData().isFieldModified(Kelm::ClipMetaData::ClipNameField));
        // From here the same path answers with success and takes the place of the 503 route.
        m_fixture.server.addRoute("PUT", "/metadata/*", QList<TestSupport::HttpStandInReply>{
                                                            TestSupport::HttpStandIn::json(QVariantMap()) });
        // Called directly on the test's thread, so the request has been answered when it returns
        // and the next lines need no wait.
        QVERIFY(clip->updateNow()); // the next pass of the write-back thread
        QCOMPARE(requestJson(requestsUnder(m_fixture.server, "PUT", "/metadata/").last()).toMap().value("clip_name"),
                 QVariant("kept"));
        QVERIFY(!clip->metaData().isModified());
    }

    void durationCheckBoxSwitchesTheFormAndIsStored()
    {
        // The choice lives in the program's settings and outlasts the panel. It is set to a known
        // start here and put back at the end, so neither an earlier run nor this test decides the
        // form shown elsewhere.
        Settings::instance()->setValue(Settings::Key("meta-data/duration-as-timecode"), false);
        AssetMetaData::Panel panel;
        panel.setAsset(AssetEntry(ClipPtr(new Clip(clipWith(6, 1, 48000), false))));
        Model *model = panel.model();
        const QModelIndex duration = model->index(Model::Duration, 1);
        QVERIFY(model->flags(duration) & Qt::ItemIsUserCheckable);
        // Has to be read before the box is ticked, since the same index gives the timecode form
        // afterwards.
        const QString asHours = duration.data().toString();
        QVERIFY(model->setData(duration, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(duration.data().toString(), QStringLiteral("00:01:00:01"));
        QVERIFY(asHours != duration.data().toString());
        QCOMPARE(Settings::instance()->value(Settings::Key("meta-data/duration-as-timecode")).toBool(), true);

        // The next entry starts from the stored choice.
        panel.setAsset(AssetEntry(ClipPtr(new Clip(clipWith(7, 1, 48000), false))));
        // Asks the panel for its model again and does not use the pointer taken before setAsset().
        QCOMPARE(panel.model()->index(Model::Duration, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        Settings::instance()->setValue(Settings::Key("meta-data/duration-as-timecode"), false);
    }

    // An interlaced picture has two fields in each frame, so 1080i at 29.97 frames reads i59.94
    // and at 25 frames i50. A progressive one keeps its frame rate: 59.94 gives p59.94. The rate
    // alone cannot tell the two apart, which is why each row also carries an encoding.
    void rateAsFieldsTellsTheScan_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<Media::FrameRate>("rate");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("frames");
        const Media::FrameRate ntsc(30000, 1001, true), ntsc60(60000, 1001, true), p50(50, 1, false);
        QTest::newRow("XDCAM HD 1080i59.94") << 405 << ntsc << "i59.94" << "29.97 fps";
        QTest::newRow("XDCAM HD 720p59.94") << 407 << ntsc60 << "p59.94" << "59.94 fps";
        QTest::newRow("XDCAM HD 1080i50") << 405 << pal << "i50" << "25 fps";
        QTest::newRow("XDCAM HD 1080p50") << 406 << p50 << "p50" << "50 fps";
        // Without an encoding the picture counts as progressive.
        QTest::newRow("no encoding") << 0 << pal << "p25" << "25 fps";
    }

    // The scan form names interlaced pictures by their field rate and
    // progressive ones by their frame rate: a 1080i59.94 camera file is
    // i59.94, a 720p59.94 one p59.94.
    void rateAsFieldsTellsTheScan()
    {
        QFETCH(int, encoding);
        QFETCH(Media::FrameRate, rate);
        QFETCH(QString, fields);
        QFETCH(QString, frames);
        Kelm::ClipData record = clipWith(8, 0, 48000);
        record.video()[0].setFrameRate(rate);
        record.video()[0].setEncodingID(encoding);
        // The rate and the encoding were set after clipWith() had cleared the marks, so they have
        // to be cleared once more.
        record.clearModified();
        Model model;
        model.setAsset(AssetEntry(ClipPtr(new Clip(record, false))));
        const QModelIndex index = model.index(Model::FrameRate, 1);
        // Each form is chosen before it is read, so a choice left from elsewhere has no say. The
        // last call returns to the frame form for whatever runs next.
        QVERIFY(model.setData(index, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(index.data().toString(), frames);
        QVERIFY(model.setData(index, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(index.data().toString(), fields);
        QVERIFY(model.setData(index, Qt::Unchecked, Qt::CheckStateRole));
    }

    void panelShowsOnlyTablesWithRows()
    {
        AssetMetaData::Panel panel;
        panel.resize(400, 900);
        panel.show();
        // A child's isVisible() is true only once its window is shown, so without this wait the
        // two tables expected to be visible could not be told from the hidden ones.
        QVERIFY(TestSupport::exposed(&panel));
        Kelm::FileData file;
        file.setFileID(9);
        panel.setAsset(AssetEntry(Kelm::FilePtr(new Kelm::File(Kelm::FileLocationData(file), false))));
        const QList<QTableView *> views = panel.findChildren<QTableView *>();
        // The positions follow the order of the panel's child objects. A table added or moved
        // inside the panel changes which one an index below means.
        QCOMPARE(views.size(), 4);
        // A file has no video, audio or timecode rows: those two tables hide.
        QCOMPARE(views.at(0)->isVisible(), true);
        QCOMPARE(views.at(1)->isVisible(), false);
        QCOMPARE(views.at(2)->isVisible(), false);
        QCOMPARE(views.at(3)->isVisible(), true);
    }

    // Makes a picture for people to look at and compares nothing. It fails only if the window does
    // not appear or the file cannot be written.
    void picture()
    {
        AssetView::setFeatureCheck([](int) { return true; });
        AssetMetaData::Panel panel;
        panel.resize(420, 820);
        // The program's dark style, which the panel's white labels are made for.
        QPalette dark = panel.palette();
        dark.setColor(QPalette::Base, QColor(45, 49, 56));
        dark.setColor(QPalette::Window, QColor(38, 41, 47));
        dark.setColor(QPalette::Text, QColor(187, 187, 187));
        panel.setPalette(dark);
        panel.setAsset(AssetEntry(ClipPtr(new Clip(clipWith(8, 2, 48000), false))));
        panel.show();
        QVERIFY(TestSupport::exposed(&panel));
        // The path starts from the program's own folder, so the picture lands in the same place
        // whatever directory the test was started from. mkpath() also succeeds when the folder is
        // already there.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
        QVERIFY(QDir().mkpath(folder) && panel.grab().save(QDir(folder).filePath("asset-metadata-panel.png")));
    }
};

// The picture is taken as a user sees it: on a real (private) X display.
int main(int argc, char **argv)
{
    // The result becomes the exit code, which is how a failed test reaches whatever started the
    // program.
    return TestSupport::runOnDisplay<TestAssetMetaDataPanel>(argc, argv);
}
#include "tst_assetmetadatapanel.moc"
