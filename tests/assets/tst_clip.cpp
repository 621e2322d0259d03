#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/unsenteditrecords.h"
#include "util/json.h"
#include "assetsfixture.h"
#include "media/framerate.h"
#include "support/countedpauses.h"
#include "support/messagelog.h"
#include "util/usernotices.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using Kelm::Clip;
using Kelm::ClipPtr;
using Kelm::Field;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::MessageLog;

Q_DECLARE_METATYPE(std::function<void(Clip &, int)>)
Q_DECLARE_METATYPE(Util::FileType)

namespace {

//! The write-back's clock, stepped by the test.
struct SteppedClock
{
    std::atomic<qint64> now{ 1000000 };
    std::atomic<int> read{ 0 };
    Kelm::WriteBackPacing::Clock previous;
    SteppedClock()
    {
        previous = Kelm::WriteBackPacing::setClock([this] {
            ++read;
            return now.load();
        });
    }
    ~SteppedClock() { Kelm::WriteBackPacing::setClock(previous); }
    SteppedClock(const SteppedClock &) = delete;
    SteppedClock &operator=(const SteppedClock &) = delete;
};

int countOf(const QStringList &texts, const QString &part)
{
    return int(std::count_if(texts.cbegin(), texts.cend(), [&](const QString &text) { return text.contains(part); }));
}


QList<int> fieldsOf(const QSignalSpy &spy)
{
    QList<int> fields;
    for (const QList<QVariant> &args : spy)
        fields.append(args.at(0).value<Field>());
    return fields;
}

} // namespace

class TestClip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void displayName_data();
    void displayName();
    void settersSendAccordingToTheirSource_data();
    void settersSendAccordingToTheirSource();
    void oneWriteBackPassSendsEveryMarkedPart();
    void updateThreadSendsDeferredChanges();
    void failedWriteBackIsAFailureAndIsTriedAgain();
    void aClipWithoutAServerRecordIsNotWrittenAgain_data();
    void aClipWithoutAServerRecordIsNotWrittenAgain();
    void aFailingWriteBacksOffAndGoesWhenTheServiceIsBack_data();
    void aFailingWriteBacksOffAndGoesWhenTheServiceIsBack();
    void updateThreadPassesWaitOutTheDelay();
    void aClipKnownByItsUuidOnlyIsStored_data();
    void aClipKnownByItsUuidOnlyIsStored();
    void aRefusedClipEditIsFinalAndSaid_data();
    void aRefusedClipEditIsFinalAndSaid();
    void failedReloadKeepsIdRecordAndEdits();
    void earlierEditsAreTakenUnderTheNewerOnes_data();
    void earlierEditsAreTakenUnderTheNewerOnes();
    void keptEditsHoldNoSecretInTheClear();
    void reloadDuringAWriteKeepsTheTypedText_data();
    void reloadDuringAWriteKeepsTheTypedText();
    void synchronousGetLoadsOnlyWhatIsNotLoaded();
    void clipsListingEachOtherAsChildrenLoadOnTwoThreads();
    void statusFlagsAreCachedUntilTheStateChanges();
    void periodsAndKinds();
    void matchesFileByWhatWasRead_data();
    void matchesFileByWhatWasRead();
    void mxfKinds_data();
    void mxfKinds();

private:
    AssetsFixture m_fixture;
    QTemporaryDir m_dir;
    QString file(const QString &name);
    //! Replies for GET /clips/<id>, used in order (the last one stays); other ids
    //! get a record named "from server".
    void scriptClip(int id, const QList<HttpStandInReply> &replies);
    QMutex m_scriptMutex;
    QMap<int, QList<HttpStandInReply>> m_scripts;
};

void TestClip::scriptClip(int id, const QList<HttpStandInReply> &replies)
{
    QMutexLocker lock(&m_scriptMutex);
    m_scripts.insert(id, replies);
}

QString TestClip::file(const QString &name)
{
    QFile f(m_dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("media");
    return f.fileName();
}

void TestClip::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_fixture.start());
}

void TestClip::init()
{
    m_fixture.server.clearRoutes();
    m_fixture.server.clearRequests();
    {
        QMutexLocker lock(&m_scriptMutex);
        m_scripts.clear();
    }
    m_fixture.server.addRoute("GET", "/clips/*", [this](const TestSupport::HttpStandInRequest &request) {
        const int id = request.target.mid(int(qstrlen("/clips/"))).toInt();
        QMutexLocker lock(&m_scriptMutex);
        QList<HttpStandInReply> &script = m_scripts[id];
        if (script.isEmpty())
            return HttpStandIn::qvariant(clipRecord(id, "from server").toJSON());
        return script.size() > 1 ? script.takeFirst() : script.first();
    });
    for (const char *path : { "/metadata/*", "/captures/*", "/assets/*" })
        m_fixture.server.addRoute("PUT", path, { HttpStandIn::json(QVariantMap()) });
}

void TestClip::displayName_data()
{
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<unsigned>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no options, no name") << "" << "x.MXF" << 0u << "";
    QTest::newRow("file name without extension") << "" << "x.MXF" << 1u << "x";
    QTest::newRow("file name with extension") << "" << "x.MXF" << 3u << "x.MXF";
    QTest::newRow("name gets the extension") << "A" << "x.MXF" << 2u << "A.mxf";
    QTest::newRow("name has the extension") << "x.mxf" << "x.MXF" << 2u << "x.mxf";
    QTest::newRow("file without dot") << "" << "noext" << 1u << "";
}

void TestClip::displayName()
{
    QFETCH(QString, clipName);
    QFETCH(QString, fileName);
    QFETCH(unsigned, options);
    QFETCH(QString, expected);
    ClipPtr clip(new Clip(clipWithVideo(1, clipName, file(fileName)), false));
    QCOMPARE(clip->displayName(options), expected);
}

void TestClip::settersSendAccordingToTheirSource_data()
{
    using Set = std::function<void(Clip &, int)>;
    QTest::addColumn<Set>("set");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("field");
    QTest::newRow("name") << Set([](Clip &c, int s) { c.setName("new", s); }) << QByteArray("/metadata/")
                          << "clip_name" << int(Kelm::ClipNameField);
    QTest::newRow("take") << Set([](Clip &c, int s) { c.setTake("2", s); }) << QByteArray("/metadata/") << "take"
                          << int(Kelm::TakeField);
    QTest::newRow("in") << Set([](Clip &c, int s) { c.setTimecodeIn(Media::Timecode(10, 0, 1, 0, pal), s); })
                        << QByteArray("/metadata/") << "timecode_in" << int(Kelm::InField);
    QTest::newRow("tape") << Set([](Clip &c, int s) { c.setTape("T2", s); }) << QByteArray("/captures/") << "tape"
                          << int(Kelm::TapeField);
}

void TestClip::settersSendAccordingToTheirSource()
{
    QFETCH(std::function<void(Clip &, int)>, set);
    QFETCH(QByteArray, path);
    QFETCH(QString, key);
    QFETCH(int, field);
    for (int source : { 1, 0, 2 }) {
        m_fixture.server.clearRequests();
        ClipPtr clip = ClipPtr(new Clip(clipRecord(70 + source), false)); // unregistered: only the test runs passes
        QSignalSpy spy(clip.data(), &Kelm::Asset::valueChanged);
        set(*clip, source);
        QCOMPARE(fieldsOf(spy), QList<int>{ field });
        // Source 1 is sent without a pass, off the calling (GUI) thread.
        if (source == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(requestsUnder(m_fixture.server, "PUT", path).size(), 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!clip->metaData().isModified() && !clip->captureData().isModified(), 10000);
        } else {
            QCOMPARE(requestsUnder(m_fixture.server, "PUT", path).size(), 0);
        }
        clip->updateNow(); // a pass of the update thread
        const auto puts = requestsUnder(m_fixture.server, "PUT", path);
        QCOMPARE(puts.size(), source == 2 ? 0 : 1);
        if (!puts.isEmpty())
            QVERIFY2(sentFields(puts.first()) == QStringList{ key }, qPrintable(sentFields(puts.first()).join(','))); // marked fields only
        QCOMPARE(m_fixture.server.requests().size(), puts.size());
        set(*clip, source); // the same value again: nothing
        clip->updateNow();
        QCOMPARE(m_fixture.server.requests().size(), puts.size());
        QCOMPARE(spy.size(), source == 0 ? 2 : 1); // only a pass that wrote announces 46
    }
}

void TestClip::oneWriteBackPassSendsEveryMarkedPart()
{
    ClipPtr clip = ClipPtr(new Clip(clipRecord(80), false)); // unregistered: only the test runs passes
    clip->setName("renamed", 0);
    clip->setTape("T9", 0);
    clip->setCustomValue("genre", "jazz", 0); // the base's setters send without a pass
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.server.requests().size(), 3, 10000);
    clip->setScene("7", 0);
    clip->setProject("P", 0);
    QVERIFY(clip->updateNow());
    const auto requests = m_fixture.server.requests();
    QCOMPARE(requests.size(), 5);
    QVERIFY(requests.at(0).target.startsWith("/assets/3080"));
    QVERIFY(requests.at(3).target.startsWith("/metadata/"));
    QCOMPARE(sentFields(requests.at(3)), QStringList{ "scene" });
    QVERIFY(requests.at(4).target.startsWith("/captures/"));
    QCOMPARE(sentFields(requests.at(4)), QStringList{ "project" });
    QVERIFY(!clip->updateNow()); // nothing marked: no call
    QCOMPARE(m_fixture.server.requests().size(), 5);
}

void TestClip::updateThreadSendsDeferredChanges()
{
    // A register of its own whose passes come every 50 ms.
    Kelm::AssetRegister *shared = Kelm::AssetRegister::instance();
    {
        Kelm::AssetRegister quick;
        Kelm::AssetRegister::setInstance(&quick);
        quick.startUpdates(50);
        ClipPtr clip = Clip::fromData(clipRecord(85));
        clip->setName("deferred", 0);
        QTRY_COMPARE_WITH_TIMEOUT(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!clip->metaData().isModified(), 5000);
        clip.reset();
        Kelm::AssetRegister::setInstance(shared);
    }
    QCOMPARE(Kelm::AssetRegister::instance(), shared);
}

void TestClip::failedWriteBackIsAFailureAndIsTriedAgain()
{
    m_fixture.server.addRoute("PUT", "/metadata/*",
                              { HttpStandIn::json(QVariantMap{ { "error", "down" } }, 500),
                                HttpStandIn::json(QVariantMap()) });
    ClipPtr clip = ClipPtr(new Clip(clipRecord(90), false)); // unregistered: only the test runs passes
    QSignalSpy spy(clip.data(), &Kelm::Asset::valueChanged);
    MessageLog log;
    clip->setName("kept", 0);
    QVERIFY(!clip->updateNow());
    QVERIFY(clip->metaData().isFieldModified(Kelm::ClipMetaData::ClipNameField));
    QCOMPARE(fieldsOf(spy), QList<int>{ Kelm::ClipNameField }); // no "written" announcement
    QVERIFY(log.contains(QtWarningMsg, "Clip::sendChanges - could not write"));
    QVERIFY(clip->updateNow());
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), 2);
    QCOMPARE(requestJson(requestsUnder(m_fixture.server, "PUT", "/metadata/").last()).toMap().value("clip_name"),
             QVariant("kept"));
    QVERIFY(!clip->metaData().isModified());
    QCOMPARE(fieldsOf(spy).last(), int(Kelm::ValidityField));
}

// A clip of a camera card or a local folder that the service has no record of:
// eleven minutes of the update thread's passes (every 2 s) ask the service
// nothing and say so once.
void TestClip::aClipWithoutAServerRecordIsNotWrittenAgain_data()
{
    QTest::addColumn<std::function<void(Clip &, int)>>("edit");
    QTest::newRow("what the card's files name") << std::function<void(Clip &, int)>([](Clip &clip, int source) {
        clip.setName("A001C003", source);
        clip.setTape("A001", source);
    });
    QTest::newRow("the user's comment") << std::function<void(Clip &, int)>(
        [](Clip &clip, int source) { clip.setComment("wide, sun behind", source); });
    QTest::newRow("the user's scene and take") << std::function<void(Clip &, int)>([](Clip &clip, int source) {
        clip.setScene("12", source);
        clip.setTake("3", source);
    });
}

void TestClip::aClipWithoutAServerRecordIsNotWrittenAgain()
{
    QFETCH(std::function<void(Clip &, int)>, edit);
    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    SteppedClock clock;
    MessageLog log;
    // As a card's clip is made from its files: no id, no uuid.
    Kelm::ClipData record;
    record.metadata().setClipName("from the card");
    record.clearModified();
    ClipPtr clip = ClipPtr(new Clip(record, false)); // unregistered: only the test runs passes
    edit(*clip, Kelm::SourceSendNow);
    QVERIFY(registerThreadCaughtUp());
    for (int pass = 0; pass < 330; ++pass) {
        clip->updateForPass();
        clock.now += 2000;
    }
    QCOMPARE(m_fixture.server.requests().size(), 0);
    const QStringList warnings = log.warnings();
    QCOMPARE(countOf(warnings, QStringLiteral("Clip::sendChanges")), 1);
    QVERIFY2(warnings.filter(QStringLiteral("Clip::sendChanges")).first().contains("its changes are not written back"),
             qPrintable(log.warningText()));
    QCOMPARE(pauses.onGui.load() + pauses.elsewhere.load(), 0);
}

// The service away for eleven minutes (with the client's own retries, as the
// program runs): the passes try again after 2, 4, 8, ... s, never more than a
// minute apart, and the edit is stored once the service is back.
void TestClip::aFailingWriteBacksOffAndGoesWhenTheServiceIsBack_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<std::function<void(Clip &, int)>>("edit");
    QTest::newRow("name") << QByteArray("/metadata/")
                          << std::function<void(Clip &, int)>([](Clip &clip, int source) { clip.setName("kept", source); });
    QTest::newRow("tape") << QByteArray("/captures/")
                          << std::function<void(Clip &, int)>([](Clip &clip, int source) { clip.setTape("T7", source); });
    QTest::newRow("comment") << QByteArray("/assets/") << std::function<void(Clip &, int)>(
                                    [](Clip &clip, int source) { clip.setComment("kept", source); });
}

void TestClip::aFailingWriteBacksOffAndGoesWhenTheServiceIsBack()
{
    QFETCH(QByteArray, path);
    QFETCH(std::function<void(Clip &, int)>, edit);
    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    SteppedClock clock;
    std::atomic<bool> down{ true };
    QMutex triesMutex;
    QList<qint64> tries; // the clock at each request
    m_fixture.server.addRoute("PUT", path + "*", [&](const TestSupport::HttpStandInRequest &) {
        {
            QMutexLocker lock(&triesMutex);
            tries.append(clock.now.load());
        }
        return down ? HttpStandIn::json(QVariantMap{ { "error", "away" } }, 503) : HttpStandIn::json(QVariantMap());
    });
    MessageLog log;
    ClipPtr clip = ClipPtr(new Clip(clipRecord(92), false)); // unregistered: only the test runs passes
    edit(*clip, 0);
    // The edit's own send runs on the register's thread: the passes start once
    // it has failed, as they would a moment later in the program (on a busy
    // machine they could otherwise all run while it still waits).
    QVERIFY(registerThreadCaughtUp());
    const qint64 start = clock.now;
    for (int pass = 0; pass < 330; ++pass) {
        clip->updateForPass();
        clock.now += 2000;
    }
    // The times of the tries (each with the client's retries).
    QList<qint64> at;
    {
        QMutexLocker lock(&triesMutex);
        for (qint64 time : qAsConst(tries)) {
            if (at.isEmpty() || at.last() != time - start)
                at.append(time - start);
        }
    }
    QStringList gaps;
    for (int i = 1; i < at.size(); ++i)
        gaps.append(QString::number((at.at(i) - at.at(i - 1)) / 1000));
    const QString seen = QStringLiteral("tries %1 s apart").arg(gaps.join(QLatin1Char(' ')));
    QVERIFY2(at.size() >= 2 && at.size() <= 20, qPrintable(seen));
    for (int i = 2; i < at.size(); ++i) {
        const qint64 gap = at.at(i) - at.at(i - 1);
        const qint64 before = at.at(i - 1) - at.at(i - 2);
        QVERIFY2(gap <= Kelm::WriteBackPacing::lastDelayMs + 2000, qPrintable(seen));
        QVERIFY2(gap > before || gap >= Kelm::WriteBackPacing::lastDelayMs, qPrintable(seen));
    }
    QVERIFY2(at.last() - at.at(at.size() - 2) >= Kelm::WriteBackPacing::lastDelayMs, qPrintable(seen));
    // One warning a try, not one a pass.
    QCOMPARE(countOf(log.warnings(), QStringLiteral("could not write")), at.size());
    QVERIFY(clip->hasUnsentEdits());
    // Back: within the longest delay the edit is stored, and a later failure
    // starts again from the first delay.
    down = false;
    const int before = m_fixture.server.requests().size();
    for (qint64 waited = 0; waited <= Kelm::WriteBackPacing::lastDelayMs && clip->hasUnsentEdits(); waited += 2000) {
        clip->updateForPass();
        clock.now += 2000;
    }
    QVERIFY(!clip->hasUnsentEdits());
    QCOMPARE(m_fixture.server.requests().size(), before + 1);
    QVERIFY(pauses.onGui.load() + pauses.elsewhere.load() > 0); // the client's retries were on
}

// The register's update thread (a pass every 50 ms here) holds a failed write
// back until its delay has gone by, then sends it.
void TestClip::updateThreadPassesWaitOutTheDelay()
{
    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    SteppedClock clock;
    std::atomic<bool> down{ true };
    m_fixture.server.addRoute("PUT", "/metadata/*", [&](const TestSupport::HttpStandInRequest &) {
        return down ? HttpStandIn::json(QVariantMap{ { "error", "away" } }, 503) : HttpStandIn::json(QVariantMap());
    });
    MessageLog log;
    Kelm::AssetRegister *shared = Kelm::AssetRegister::instance();
    {
        Kelm::AssetRegister quick;
        Kelm::AssetRegister::setInstance(&quick);
        const auto back = qScopeGuard([shared] { Kelm::AssetRegister::setInstance(shared); });
        quick.startUpdates(50);
        ClipPtr clip = Clip::fromData(clipRecord(86));
        clip->setName("deferred", 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, "could not write"), 10000);
        const int tried = requestsUnder(m_fixture.server, "PUT", "/metadata/").size();
        // Twenty passes more look at the clip's delay, which has not gone by.
        const int read = clock.read;
        QTRY_VERIFY_WITH_TIMEOUT(clock.read >= read + 20, 10000);
        QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), tried);
        down = false;
        clock.now += Kelm::WriteBackPacing::firstDelayMs;
        // Unsent until the answer is in (the marks leave as the write starts).
        QTRY_VERIFY_WITH_TIMEOUT(!clip->hasUnsentEdits(), 10000);
        QCOMPARE(requestsUnder(m_fixture.server, "PUT", "/metadata/").size(), tried + 1);
        clip.reset();
    }
    QCOMPARE(Kelm::AssetRegister::instance(), shared);
}

// The local site's clips carry the uuid of their metadata and no id: the
// service is asked by the uuid, so the edit goes, or is counted as unsent.
void TestClip::aClipKnownByItsUuidOnlyIsStored_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("stored") << 200;
    QTest::newRow("service away") << 503;
}

void TestClip::aClipKnownByItsUuidOnlyIsStored()
{
    QFETCH(int, status);
    m_fixture.server.addRoute("PUT", "/metadata/*", { HttpStandIn::json(QVariantMap(), status) });
    Kelm::ClipData record = clipRecord(95);
    record.metadata().setMetadataID(-1);
    record.capture().setCaptureID(-1);
    ClipPtr clip = ClipPtr(new Clip(record, false)); // unregistered: only the test runs passes
    clip->setName("renamed", 0);
    clip->setScene("12", 0);
    QCOMPARE(clip->updateNow(), status == 200);
    const auto puts = requestsUnder(m_fixture.server, "PUT", "/metadata/");
    QVERIFY(!puts.isEmpty());
    QCOMPARE(puts.first().target, "/metadata/" + uuidFor(1095).toString(QUuid::WithoutBraces).toUtf8());
    QCOMPARE(requestJson(puts.first()).toMap().value("clip_name"), QVariant("renamed"));
    // Unsent, it is counted and kept for the journal.
    QCOMPARE(clip->hasUnsentEdits(), status != 200);
    QCOMPARE(clip->unsentEdits().metadata().isFieldModified(Kelm::ClipMetaData::ClipNameField), status != 200);
}

// A refusal (a right missing) is the server's last word: the edit is not sent
// again nor kept, and the user is told what was refused and why.
void TestClip::aRefusedClipEditIsFinalAndSaid_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("metadata, forbidden") << QByteArray("/metadata/*") << 403;
    QTest::newRow("metadata, gone") << QByteArray("/metadata/*") << 404;
    QTest::newRow("comment, forbidden") << QByteArray("/assets/*") << 403;
}

void TestClip::aRefusedClipEditIsFinalAndSaid()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    m_fixture.server.addRoute("PUT", path,
                              { HttpStandIn::json(QVariantMap{ { "error", "Forbidden: viewer may not do this" } }, status) });
    QSignalSpy refusals(Util::UserNotices::instance(), &Util::UserNotices::refused);
    ClipPtr clip = ClipPtr(new Clip(clipRecord(96, "theirs"), false)); // unregistered: only the test runs passes
    if (path.startsWith("/assets"))
        clip->setComment("mine", 0);
    else
        clip->setName("mine", 0);
    clip->updateNow();
    QTRY_COMPARE_WITH_TIMEOUT(refusals.size(), 1, 10000);
    QVERIFY2(refusals.first().at(1).toString().contains(QStringLiteral("Forbidden: viewer may not do this")),
             qPrintable(refusals.first().at(1).toString()));
    QVERIFY(refusals.first().at(1).toString().contains(QString::number(status)));
    QVERIFY(!clip->hasUnsentEdits());
    QVERIFY(!clip->metaData().isModified());
    QVERIFY(!clip->assetData()->isModified());
    const int asked = requestsUnder(m_fixture.server, "PUT", path.left(path.size() - 1)).size();
    QCOMPARE(asked, 1);
    QVERIFY(!clip->updateNow());
    QCOMPARE(requestsUnder(m_fixture.server, "PUT", path.left(path.size() - 1)).size(), asked);
    QCOMPARE(refusals.size(), 1);
}

void TestClip::failedReloadKeepsIdRecordAndEdits()
{
    ClipPtr clip = ClipPtr(new Clip(clipRecord(100, "mine"), false)); // unregistered: only the test runs passes
    clip->setScene("unsent", 0);
    QVERIFY(clip->isValid());
    scriptClip(100, { HttpStandIn::json(QVariantMap{ { "error", "x" } }, 500),
                      HttpStandIn::qvariant(clipRecord(100, "from server").toJSON()) });
    MessageLog log;
    QCOMPARE(clip->generate(), Kelm::Asset::Done); // nothing pending: no load
    QCOMPARE(m_fixture.server.requests("GET", "/clips/100").size(), 0);
    clip->requestGenerate(true);
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending(), 5000);
    QCOMPARE(m_fixture.server.requests("GET", "/clips/100").size(), 1);
    QVERIFY(!clip->isValid());
    QCOMPARE(clip->id(), 100);
    QCOMPARE(clip->displayName(0), QString("mine"));
    QCOMPARE(clip->metaData().scene(), QString("unsent"));
    QVERIFY(clip->metaData().isFieldModified(Kelm::ClipMetaData::SceneField));
    QVERIFY(log.contains(QtWarningMsg, "Clip::reloadFromServer - could not load clip"));
    // Not retried on its own; the next request loads it, and the edit survives.
    clip->requestGenerate(true);
    QTRY_VERIFY_WITH_TIMEOUT(clip->isValid(), 5000);
    QCOMPARE(clip->displayName(0), QString("from server"));
    QCOMPARE(clip->metaData().scene(), QString("unsent"));
    QVERIFY(clip->updateNow());
    QCOMPARE(sentFields(requestsUnder(m_fixture.server, "PUT", "/metadata/").last()), QStringList{ "scene" });
}

void TestClip::reloadDuringAWriteKeepsTheTypedText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("editedMeanwhile");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("sentAgain");
    QTest::newRow("write fails") << 500 << QString() << "typed" << true;
    QTest::newRow("write succeeds") << 200 << QString() << "typed" << false;
    QTest::newRow("write fails, edited again meanwhile") << 500 << "newer" << "newer" << true;
    QTest::newRow("write succeeds, edited again meanwhile") << 200 << "newer" << "newer" << true;
}

void TestClip::reloadDuringAWriteKeepsTheTypedText()
{
    QFETCH(int, status);
    QFETCH(QString, editedMeanwhile);
    QFETCH(QString, expected);
    QFETCH(bool, sentAgain);
    ClipPtr clip = ClipPtr(new Clip(clipRecord(120, "original"), false)); // unregistered: only the test runs passes
    Clip *live = clip.data();
    QString shownInFlight;
    // The reload lands while the write is on the wire: the stand-in takes it in
    // before it answers.
    m_fixture.server.addRoute("PUT", "/metadata/*", [&, live](const TestSupport::HttpStandInRequest &) {
        live->setData(clipRecord(120, "from server"));
        shownInFlight = live->metaData().clipName();
        if (!editedMeanwhile.isEmpty())
            live->setName(editedMeanwhile, 0);
        return HttpStandIn::json(status == 200 ? QVariantMap() : QVariantMap{ { "error", "down" } }, status);
    });
    MessageLog log;
    clip->setName("typed", 0);
    QCOMPARE(clip->updateNow(), status == 200);
    QCOMPARE(shownInFlight, QString("typed"));
    QCOMPARE(clip->metaData().clipName(), expected);
    QCOMPARE(clip->metaData().isFieldModified(Kelm::ClipMetaData::ClipNameField), sentAgain);
    m_fixture.server.clearRoutes();
    m_fixture.server.addRoute("PUT", "/metadata/*", { HttpStandIn::json(QVariantMap()) });
    m_fixture.server.clearRequests();
    QCOMPARE(clip->updateNow(), sentAgain);
    const auto puts = requestsUnder(m_fixture.server, "PUT", "/metadata/");
    QCOMPARE(puts.size(), sentAgain ? 1 : 0);
    if (sentAgain)
        QCOMPARE(requestJson(puts.first()).toMap().value("clip_name"), QVariant(expected));
    QCOMPARE(clip->metaData().clipName(), expected);
    QVERIFY(!clip->metaData().isModified());
}

void TestClip::earlierEditsAreTakenUnderTheNewerOnes_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("editedHere"); // a name typed in this run, not sent yet
    QTest::addColumn<int>("earlierClip");
    QTest::addColumn<int>("earlierMetadata");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("scene");
    QTest::newRow("not loaded: the part whole") << false << QString() << 130 << 1130 << true << "older" << "s1";
    QTest::newRow("loaded, clean") << true << QString() << 130 << 1130 << true << "older" << "s1";
    QTest::newRow("loaded, the name typed here wins") << true << "newer" << 130 << 1130 << true << "newer" << "s1";
    QTest::newRow("another metadata record") << true << QString() << 130 << 1999 << false << "loaded" << "";
    QTest::newRow("another clip") << true << QString() << 131 << 1130 << false << "loaded" << "";
}

// The edits an earlier run could not store become this clip's unsent edits,
// except where this run has a newer one; edits of another record are refused.
void TestClip::earlierEditsAreTakenUnderTheNewerOnes()
{
    QFETCH(bool, loaded);
    QFETCH(QString, editedHere);
    QFETCH(int, earlierClip);
    QFETCH(int, earlierMetadata);
    QFETCH(bool, taken);
    QFETCH(QString, name);
    QFETCH(QString, scene);
    // Unregistered: no pass sends what the test looks at.
    ClipPtr clip(loaded ? new Clip(clipRecord(130, "loaded"), false) : new Clip(130, false));
    if (!editedHere.isEmpty())
        clip->setName(editedHere, 0);
    Kelm::ClipData earlier = clipRecord(earlierClip);
    earlier.metadata().setMetadataID(earlierMetadata);
    earlier.metadata().setClipName(QStringLiteral("older"));
    earlier.metadata().setScene(QStringLiteral("s1"));
    QCOMPARE(clip->takeEarlierEdits(earlier), taken);
    const Kelm::ClipMetaData unsent = clip->unsentEdits().metadata();
    QCOMPARE(unsent.clipName(), loaded || taken ? name : QString());
    QCOMPARE(unsent.scene(), scene);
    QCOMPARE(unsent.isFieldModified(Kelm::ClipMetaData::SceneField), taken);
    QCOMPARE(unsent.isFieldModified(Kelm::ClipMetaData::ClipNameField), taken || !editedHere.isEmpty());
    QCOMPARE(clip->hasUnsentEdits(), taken || !editedHere.isEmpty());
    if (taken)
        QCOMPARE(unsent.metadataID(), 1130);
}

// The form a file keeps unsent edits in reads back to the same marks, and a value
// under a secret name is only ever kept masked.
void TestClip::keptEditsHoldNoSecretInTheClear()
{
    Kelm::ClipData edits = clipRecord(140);
    edits.asset().setCustomValue(QStringLiteral("api_token"), QStringLiteral("s3cr3t-value"));
    edits.asset().setCustomValue(QStringLiteral("rating"), QStringLiteral("five stars"));
    edits.metadata().setTake(QStringLiteral("3"));
    const QVariantMap item = Kelm::UnsentEdits::clipItem(edits);
    const QByteArray text = Util::JSON::toJson(item);
    QVERIFY2(!text.contains("s3cr3t-value"), text.constData());
    QVERIFY(text.contains("five stars"));
    Kelm::ClipData back;
    QVERIFY(Kelm::UnsentEdits::clipFromItem(Util::JSON::toVariant(text).toMap(), &back));
    QCOMPARE(back.clipID(), 140);
    QCOMPARE(back.metadata().take(), QStringLiteral("3"));
    QCOMPARE(back.metadata().modifiedFields(), edits.metadata().modifiedFields());
    QCOMPARE(back.asset().modifiedCustomFields(), edits.asset().modifiedCustomFields());
    QCOMPARE(back.asset().customValue(QStringLiteral("rating")), QVariant(QStringLiteral("five stars")));
    QCOMPARE(back.capture().isModified(), false);
}

// Two threads load two clips that list each other as children, at once: each
// holds its own clip's load and reaches for the other's. Both loads must end.
void TestClip::clipsListingEachOtherAsChildrenLoadOnTwoThreads()
{
    for (int id : { 130, 131 }) {
        Kelm::ClipData record = clipRecord(id, QStringLiteral("loop %1").arg(id));
        record.setChildClipIDs({ id == 130 ? 131 : 130 });
        // Slow enough that each thread holds its own clip's load before either answer.
        HttpStandInReply reply = HttpStandIn::qvariant(record.toJSON());
        reply.delayMs = 500;
        scriptClip(id, { reply });
    }
    std::atomic<int> ended{ 0 };
    QVector<ClipPtr> loaded(2);
    QSemaphore go;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            go.acquire();
            loaded[i] = Clip::get(130 + i, Clip::Synchronous);
            // The status reads each other's children too.
            if (loaded[i])
                loaded[i]->statusFlags();
            ++ended;
        });
    }
    go.release(2);
    // Far above two answers of 500 ms each; a deadlock never ends.
    const bool bothEnded = QTest::qWaitFor([&] { return ended.load() == 2; }, 20000);
    if (!bothEnded) {
        // Threads stuck on each other's locks cannot be joined: the run ends here.
        for (std::thread &thread : threads)
            thread.detach();
        qFatal("TestClip: two loads of clips that list each other as children did not end in 20 s (deadlock)");
    }
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY(loaded.at(0) && loaded.at(0)->isValid());
    QVERIFY(loaded.at(1) && loaded.at(1)->isValid());
    QCOMPARE(loaded.at(0)->displayName(0), QString("loop 130"));
}

void TestClip::synchronousGetLoadsOnlyWhatIsNotLoaded()
{
    ClipPtr loaded = Clip::fromData(clipRecord(110));
    QCOMPARE(Clip::get(110, Clip::Synchronous), loaded);
    QCOMPARE(m_fixture.server.requests().size(), 0);
    ClipPtr fresh = Clip::get(111, Clip::Synchronous);
    QVERIFY(fresh->isValid());
    QCOMPARE(fresh->displayName(0), QString("from server"));
    QCOMPARE(m_fixture.server.requests("GET", "/clips/111").size(), 1);
    // An id the service does not know gives a clip that is not loaded, with its id.
    scriptClip(112, { HttpStandIn::json(QVariantMap{ { "error", "gone" } }, 404) });
    ClipPtr missing = Clip::get(112, Clip::Synchronous);
    QVERIFY(!missing->isValid());
    QCOMPARE(missing->id(), 112);
}

void TestClip::statusFlagsAreCachedUntilTheStateChanges()
{
    Kelm::ClipData record = clipRecord(120);
    record.setChildClipIDs({ 121, 120 }); // a list naming the clip itself is not followed round
    record.setParentClipID(119);
    MessageLog log;
    ClipPtr clip = Clip::fromData(record);
    QCOMPARE(clip->childClips().size(), 1);
    QVERIFY(log.contains(QtWarningMsg, { "child clip", "120", "is not valid" }));
    const int flags = clip->statusFlags();
    QVERIFY(flags & 64);
    QVERIFY(flags & 128);
    QVERIFY(!(flags & 32));
    clip->setCapturing(true);
    QVERIFY(clip->statusFlags() & 32);
}

void TestClip::periodsAndKinds()
{
    Kelm::ClipData record = clipWithVideo(130, "p", file("p.mp4"));
    ClipPtr clip(new Clip(record, false));
    QCOMPARE(clip->wrapperType(), 3);
    QCOMPARE(clip->inOutPeriod(), clip->period());
    clip->setTimecodeIn(Media::Timecode(10, 0, 2, 0, pal), 0);
    clip->setTimecodeOut(Media::Timecode(10, 0, 1, 0, pal), 0); // before the in point
    QCOMPARE(clip->inOutPeriod(), Media::TimecodePeriod(Media::Timecode(10, 0, 2, 0, pal), clip->endTimecode()));
    QCOMPARE(clip->fileExtension(), QString("mp4"));
    QVERIFY(clip->matchesFile(QFileInfo(m_dir.filePath("p.mp4"))) == false); // size not recorded
}

void TestClip::matchesFileByWhatWasRead_data()
{
    QTest::addColumn<bool>("otherPath");
    QTest::addColumn<qint64>("recorded");
    QTest::addColumn<QString>("gone"); // when the file goes: "", "before" or "after" it was read
    QTest::addColumn<bool>("matches");
    QTest::newRow("same path and size") << false << qint64(5) << "" << true;
    QTest::newRow("other size") << false << qint64(6) << "" << false;
    QTest::newRow("other path") << true << qint64(5) << "" << false;
    QTest::newRow("not there") << false << qint64(0) << "before" << false;
    QTest::newRow("gone after it was read") << false << qint64(5) << "after" << true;
}

// The clip of a file is known by its path and recorded size; the file is asked
// about through the QFileInfo given, read beforehand where the disk may hang:
// the match itself asks the disk nothing more.
void TestClip::matchesFileByWhatWasRead()
{
    QFETCH(bool, otherPath);
    QFETCH(qint64, recorded);
    QFETCH(QString, gone);
    QFETCH(bool, matches);
    const QString name = QStringLiteral("match %1.mp4").arg(QTest::currentDataTag());
    Kelm::ClipData record = clipWithVideo(140, "m", file(name)); // "media": 5 bytes
    record.video()[0].fileData().setFilesize(recorded);
    ClipPtr clip(new Clip(record, false));
    const QString path = otherPath ? file(QStringLiteral("other.mp4")) : m_dir.filePath(name);
    if (gone == "before")
        QVERIFY(QFile::remove(path));
    QFileInfo info(path); // read now, into its cache
    QCOMPARE(info.exists(), gone != "before");
    info.size();
    if (gone == "after")
        QVERIFY(QFile::remove(path));
    QCOMPARE(clip->matchesFile(info), matches);
}

void TestClip::mxfKinds_data()
{
    QTest::addColumn<Util::FileType>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("op1a");
    QTest::addColumn<bool>("opAtom");
    QTest::addColumn<bool>("p2Card");
    const QString onCard = QStringLiteral("/cards/A/CONTENTS/VIDEO/0001AB.MXF");
    QTest::newRow("OP-Atom on a P2 card") << Util::FileType::mxfOpAtom() << onCard << false << true << true;
    QTest::newRow("OP-Atom elsewhere") << Util::FileType::mxfOpAtom() << "/media/clips/0001AB.MXF" << false << true
                                       << false;
    QTest::newRow("OP-Atom, folder in lower case")
        << Util::FileType::mxfOpAtom() << "/cards/A/contents/video/0001AB.MXF" << false << true << false;
    QTest::newRow("OP-Atom without a location") << Util::FileType::mxfOpAtom() << QString() << false << true << false;
    QTest::newRow("OP1a in a card's folder") << Util::FileType::mxfOp1a() << onCard << true << false << false;
    QTest::newRow("not MXF") << Util::FileType::mp4() << onCard << false << false << false;
}

void TestClip::mxfKinds()
{
    QFETCH(Util::FileType, type);
    QFETCH(QString, path);
    QFETCH(bool, op1a);
    QFETCH(bool, opAtom);
    QFETCH(bool, p2Card);
    Kelm::ClipData record = clipRecord(140);
    Kelm::FileLocationData location(Kelm::FileData{});
    location.fileData().setType(type);
    if (!path.isEmpty())
        location.addLocation(Kelm::LocationData(7, 1, QStringLiteral("cards"), uuidFor(9), QStringLiteral("ann"), path,
                                                false, QDateTime(), QVariant()));
    Kelm::VideoEssenceData video;
    video.setFile(location);
    record.setVideo({ video });
    const ClipPtr clip(new Clip(record, false));
    QCOMPARE(Clip::isOp1aClip(clip), op1a);
    QCOMPARE(Clip::isOpAtomClip(clip), opAtom);
    QCOMPARE(Clip::isP2CardClip(clip), p2Card);
    QVERIFY(!Clip::isP2CardClip(ClipPtr()));
}

QTEST_GUILESS_MAIN(TestClip)
#include "tst_clip.moc"
