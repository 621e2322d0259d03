/*
 * Checks how ingest job records turn JSON maps into fields and back, including the places where
 * the written form differs from what was read. Table rows pair an input map with the exact map
 * expected after one read and one write, so a key added or dropped on the way fails the
 * comparison. Passwords, events, stream forms and clip lists have tests of their own, because they
 * need captured log messages, hand-built bytes or a record that is read several times. The tests
 * share no state beyond one constant timecode, so they can run alone or in another order.
 */
#include "data/capturedescription.h"
#include "data/deviceinput.h"
#include "data/ingestcaptureclips.h"
#include "data/ingestjobdata.h"
#include "data/resourcelocation.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Ingest;
using TestSupport::MessageLog;

namespace {

// One hour at 25 frames a second, in the text form that carries the rate after the last colon. The
// rate matters: the same fields without it are dropped on reading, as the "timecode without rate"
// row shows.
const QString tc25 = QStringLiteral("01:00:00:00:25/1");

// Reads the map into a default-built record and writes it again with toJSON()'s default arguments.
// The result of fromJSON() is dropped, so a failed read shows up just through the map that comes
// back. toMap() gives an empty map for a variant that cannot convert to one.
template<typename Record>
QVariantMap reread(const QVariantMap &json)
{
    Record record;
    record.fromJSON(json);
    return record.toJSON().toMap();
}

} // namespace

class TestIngestJobData : public QObject
{
    Q_OBJECT

private slots:
    void newJobWritesLittle();
    // Qt Test calls a slot with the suffix _data before the slot of the same name and runs the
    // test once per row it added, so the two must be renamed together.
    void jobKeys_data();
    void jobKeys();
    void effectiveType_data();
    void effectiveType();
    void passwords_data();
    void passwords();
    void packedPasswordsAreBounded_data();
    void packedPasswordsAreBounded();
    void rolesAndChannels_data();
    void rolesAndChannels();
    void outputs_data();
    void outputs();
    void smallRecords_data();
    void smallRecords();
    void events();
    void captureDescriptions();
    void captureClips();
};

void TestIngestJobData::newJobWritesLittle()
{
    const JobData job;
    // These three keys are the whole body of an untouched job: type, channels and attempts go out
    // even at their defaults, while an order, a state or a password that was not set does not.
    QCOMPARE(job.toJSON().toMap(), (QVariantMap{ { "job_type", "user" }, { "channels", QVariantList() }, { "attempts", 0 } }));
    JobData read;
    // Set before the read, because on a job whose order was not touched a skipped key and a reset
    // to the default would look the same.
    read.order = 4;
    read.fromJSON(QVariantMap());
    QCOMPARE(read.order, 4); // read only when present
    QCOMPARE(read.progress(), 0);
    QCOMPARE(read.type, UserJob);
}

void TestIngestJobData::jobKeys_data()
{
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QVariantMap>("written");
    // The body of an untouched job, as in newJobWritesLittle(). A row expects this alone when its
    // input key is dropped, and this plus the surviving keys otherwise.
    const QVariantMap base{ { "job_type", "user" }, { "channels", QVariantList() }, { "attempts", 0 } };
    // Lays the given entries over a copy of base. insert() replaces a key that is already there,
    // so with({ { "job_type", "none" } }) still has three entries, with a new type and the old
    // channels and attempts.
    auto with = [&base](const QVariantMap &more) {
        QVariantMap map = base;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    };
    // Progress counts only beside a state: 50 alone is lost, while 50 with "pending" comes back as
    // 50.
    QTest::newRow("progress without state") << QVariantMap{ { "progress", 50 } } << base;
    QTest::newRow("progress with state")
        << QVariantMap{ { "progress", 50 }, { "state", "pending" } }
        << with({ { "progress", 50 }, { "state", "pending" } });
    // Zero is a real order here, so the writer cannot use 0 to mean unset.
    QTest::newRow("order 0 kept") << QVariantMap{ { "order", 0 } } << with({ { "order", 0 } });
    QTest::newRow("any type") << QVariantMap{ { "job_type", "any type" } } << with({ { "job_type", "any type" } });
    // An unknown name is neither kept as text nor turned into the default "user": "weekly" goes
    // out as "none".
    QTest::newRow("unknown type") << QVariantMap{ { "job_type", "weekly" } } << with({ { "job_type", "none" } });
    QTest::newRow("timecode without rate") << QVariantMap{ { "requested_start_timecode", "01:00:00:00" } } << base;
    QTest::newRow("timecode with rate") << QVariantMap{ { "current_timecode", tc25 } }
                                        << with({ { "current_timecode", tc25 } });
    // thumbnail_path is not in the input; the record adds it. The expected text comes from
    // pathFor() itself, so the row checks that the two agree and not what the path looks like.
    QTest::newRow("thumbnail path") << QVariantMap{ { "thumbnail", "t" } }
                                    << with({ { "thumbnail", "t" },
                                              { "thumbnail_path", ResourceLocation::pathFor(2, "t") } });
    // A lone map where a list belongs is read as a list of one and written as a real list. The
    // channel also gains a sources key, which is written even when it is empty.
    QTest::newRow("one channel map") << QVariantMap{ { "channels", QVariantMap{ { "channel_id", 12 } } } }
                                     << with({ { "channels", QVariantList{ QVariantMap{
                                                                 { "channel_id", 12 }, { "sources", QVariantList() } } } } });
}

void TestIngestJobData::jobKeys()
{
    QFETCH(QVariantMap, json);
    QFETCH(QVariantMap, written);
    MessageLog log;
    QCOMPARE(reread<JobData>(json), written);
}

void TestIngestJobData::effectiveType_data()
{
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<int>("type");
    // Two sources, of which just this one has the file ingest role. The channel "first" starts
    // with it and "later" has it in second place, so the rows can tell a rule about the first
    // source from one about some source.
    ChannelRoleData file;
    file.role = FileIngest;
    ChannelRoleData sdi(QUuid::createUuid(), "cam", NoTimecodeSource, 3);
    ChannelData first;
    first.addSource(file);
    ChannelData later;
    later.addSource(sdi);
    later.addSource(file);
    // The type is worked out from the contents of the job, not just taken from job_type: a
    // schedule holding nothing but a start date is enough to override "user".
    QTest::newRow("schedule wins over job_type")
        << QVariantMap{ { "schedule", QVariantMap{ { "start_date", "2021-05-01" } } }, { "job_type", "user" } }
        << int(ScheduledJob);
    // Here too job_type says "user", but the file ingest source in first place decides. Building
    // the input with listToJSON() gives it the shape the writer produces.
    QTest::newRow("first source file ingest")
        << QVariantMap{ { "channels", ChannelData::listToJSON({ first }) }, { "job_type", "user" } } << int(FileIngestJob);
    QTest::newRow("later file ingest does not count")
        << QVariantMap{ { "channels", ChannelData::listToJSON({ later }) } } << int(UserJob);
}

void TestIngestJobData::effectiveType()
{
    QFETCH(QVariantMap, json);
    // QFETCH ends the run with a fatal error when its type differs from the column's, so the enum
    // travels as int on both sides and is cast back for the last comparison.
    QFETCH(int, type);
    MessageLog log;
    JobData job;
    job.fromJSON(json);
    QCOMPARE(int(job.type), type);
    // Parses the written name back, so the derived type is checked in the outgoing body as well as
    // in the field. A job that kept its old name on writing would pass the line above and fail
    // here.
    QCOMPARE(jobTypeFromString(job.toJSON().toMap().value("job_type").toString()), JobType(type));
}

void TestIngestJobData::passwords_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "secret";
    // Three of the eight letters take two bytes in UTF-8, so the packed text is 11 bytes long
    // instead of 8. Mixing up UTF-8 and Latin-1 on either side changes this password, while
    // "secret" would come through unharmed.
    QTest::newRow("letters beyond ascii") << QStringLiteral("p\u00e4ss\u00f8rd\u00df");
}

void TestIngestJobData::passwords()
{
    QFETCH(QString, password);
    JobData job;
    job.password = password;
    const QString sent = job.toJSON().toMap().value("password").toString();
    QVERIFY(!sent.contains(password));
    // Undoes the sent form by hand: Base64, then qUncompress(), which yields the UTF-8 bytes. Both
    // sides become text as Latin-1, one character per byte, so this is a comparison byte for byte.
    QCOMPARE(QString::fromLatin1(qUncompress(QByteArray::fromBase64(sent.toLatin1()))), QString::fromLatin1(password.toUtf8()));
    // One record takes the three reads that follow. It holds the real password when the unreadable
    // text arrives, so the empty result shows that bad input clears a stored password instead of
    // leaving it.
    JobData read;
    read.fromJSON(QVariantMap{ { "password", sent } });
    QCOMPARE(read.password, password);
    // Text that is no compressed Base64 reads as no password; so does a form that
    // claims to hold more than any password could.
    read.fromJSON(QVariantMap{ { "password", "not base64 ###" } });
    QCOMPARE(read.password, QString());
    // qCompress() puts the unpacked length in front of the zlib stream as four big-endian bytes.
    // mid(4) cuts them off and 7fffffff takes their place, so a stream of a single byte claims to
    // hold 2147483647.
    const QByteArray bomb = QByteArray::fromHex("7fffffff") + qCompress("x").mid(4);
    MessageLog log;
    read.fromJSON(QVariantMap{ { "password", QString::fromLatin1(bomb.toBase64()) } });
    QCOMPARE(read.password, QString());
}

void TestIngestJobData::packedPasswordsAreBounded_data()
{
    QTest::addColumn<QByteArray>("packed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("warning");
    // Compressing nothing still gives the length header, so packed is not empty and passes the
    // first check of the test. An empty password is valid input and must not cause a warning.
    QTest::newRow("empty password") << qCompress(QByteArray()) << QString() << QString();
    QTest::newRow("password") << qCompress("s3cret") << "s3cret" << QString();
    // A few kilobytes of reply that would unpack to 16 MiB: the inflating stops
    // at the length, and the length may not pass a password's.
    QTest::newRow("zeros behind a small length") << TestSupport::packedZeros(16, 16 << 20) << QString()
                                                 << "unpacks to more than its length";
    QTest::newRow("zeros behind the largest length") << TestSupport::packedZeros(4096, 16 << 20) << QString()
                                                     << "unpacks to more than its length";
    // 4096 in the row above is still let through by the length check and fails later, during
    // unpacking. 4097 is one too many and is refused for the length itself, however little the
    // stream holds.
    QTest::newRow("length above a password's") << TestSupport::packedZeros(4097, 10) << QString() << "above the limit";
    // Ten bytes are the 4-byte length and the first 6 bytes of the stream. The length is intact
    // and small, so the failure has to come from the stream ending early.
    QTest::newRow("stream cut short") << qCompress("s3cret").left(10) << QString() << "cut short";
}

void TestIngestJobData::packedPasswordsAreBounded()
{
    QFETCH(QByteArray, packed);
    QFETCH(QString, password);
    QFETCH(QString, warning);
    // Stops a row whose block could not be built. Five of the six rows expect an empty password
    // and might otherwise pass for the wrong reason.
    QVERIFY(!packed.isEmpty());
    MessageLog log;
    QCOMPARE(JobData::decodePassword(QString::fromLatin1(packed.toBase64())), password);
    // An empty warning column demands silence; it does not mean that warnings go unchecked.
    if (warning.isEmpty()) {
        QVERIFY2(log.texts(QtWarningMsg).isEmpty(), qPrintable(log.texts().join('\n')));
    } else {
        QVERIFY2(log.contains(QtWarningMsg, QStringList{"Ingest::JobData::decodePassword", warning}),
                 qPrintable(log.texts().join('\n')));
    }
}

void TestIngestJobData::rolesAndChannels_data()
{
    // "role" selects ChannelRoleData and anything else ChannelData, so a mistyped name in a new
    // row ends up in the channel branch without an error.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QVariantMap>("written");
    QTest::newRow("empty role") << "role" << QVariantMap()
                                << QVariantMap{ { "role", "not_set" }, { "outputs", QVariantList() } };
    // Role names are compared with their case: the capitals are not recognised and the role stays
    // not_set.
    QTest::newRow("upper-case role") << "role" << QVariantMap{ { "role", "SDI_INGEST" } }
                                     << QVariantMap{ { "role", "not_set" }, { "outputs", QVariantList() } };
    // Input 0 is a real input and has to be written, whereas the empty role above writes no
    // router_input.
    QTest::newRow("router input 0") << "role" << QVariantMap{ { "role", "playout" }, { "router_input", 0 } }
                                    << QVariantMap{ { "role", "playout" }, { "router_input", 0 }, { "outputs", QVariantList() } };
    // A duration that was read but is invalid goes out as dashes. It is not treated like one that
    // was not given, which leaves the key out.
    QTest::newRow("black duration invalid") << "role" << QVariantMap{ { "black_duration", "--:--:--:--:--" } }
                                            << QVariantMap{ { "role", "not_set" },
                                                            { "outputs", QVariantList() },
                                                            { "black_duration", "--:--:--:--:--" } };
    QTest::newRow("two outputs") << "role" << QVariantMap{ { "outputs", QVariantList{ QVariantMap(), QVariantMap{ { "codec", "xdcam" } } } } }
                                 << QVariantMap{ { "role", "not_set" },
                                                 { "outputs", QVariantList{ QVariantMap(), QVariantMap{ { "codec", "xdcam" } } } } };
    // The position is written just for a channel without an id: 3 comes back here, while in the
    // next row the id 12 goes out and the 3 is dropped.
    QTest::newRow("channel without id") << "channel" << QVariantMap{ { "channel_position", 3 } }
                                        << QVariantMap{ { "channel_position", 3u }, { "sources", QVariantList() } };
    QTest::newRow("channel with id") << "channel" << QVariantMap{ { "channel_id", 12 }, { "channel_position", 3 } }
                                     << QVariantMap{ { "channel_id", 12 }, { "sources", QVariantList() } };
    // The id -1 counts as no id, so the position is written. It is held unsigned, so -1 wraps
    // round to 4294967295, which is 2 to the power of 32 less 1.
    QTest::newRow("channel position -1") << "channel" << QVariantMap{ { "channel_id", -1 }, { "channel_position", -1 } }
                                         << QVariantMap{ { "channel_position", 4294967295u }, { "sources", QVariantList() } };
}

void TestIngestJobData::rolesAndChannels()
{
    QFETCH(QString, record);
    QFETCH(QVariantMap, json);
    QFETCH(QVariantMap, written);
    const QVariantMap got = record == QLatin1String("role") ? reread<ChannelRoleData>(json) : reread<ChannelData>(json);
    // Compared as JSON text because the numbers may have different types in the two maps, such as
    // int and unsigned. As text both are simply 3, and JSON objects print their keys in sorted
    // order.
    QCOMPARE(QJsonDocument::fromVariant(got).toJson(), QJsonDocument::fromVariant(written).toJson());
}

void TestIngestJobData::outputs_data()
{
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QVariantMap>("written");
    QTest::newRow("empty") << QVariantMap() << QVariantMap();
    // The short container name is accepted on reading but is not what goes out.
    QTest::newRow("mxf container") << QVariantMap{ { "container", "mxf" } } << QVariantMap{ { "container", "mxf opatom" } };
    QTest::newRow("audio channels") << QVariantMap{ { "audio_channels", "1101" } } << QVariantMap{ { "audio_channels", "1101" } };
    QTest::newRow("crop forms") << QVariantMap{ { "cropping_rect", "0,0,1920,1080" } }
                                << QVariantMap{ { "cropping_rect", "0, 0, 1920, 1080" } };
    // Values below 1 mean none for these keys, so 0 and -5 are both left out on writing.
    QTest::newRow("ids not written below 1") << QVariantMap{ { "project_id", 0 }, { "chunk_length_seconds", -5 } } << QVariantMap();
    QTest::newRow("one clip map") << QVariantMap{ { "clips", QVariantMap{ { "clip_id", 12 } } } }
                                  << QVariantMap{ { "clips", QVariantList{ QVariantMap{ { "clip_id", 12 } } } } };
    // Unlike clips in the row above, a lone location map is not taken for a list of one. It is
    // dropped, yet fromJSON() still has to return true.
    QTest::newRow("one location map") << QVariantMap{ { "locations", QVariantMap{ { "filename", "a" } } } } << QVariantMap();
    QTest::newRow("directory cleaned")
        << QVariantMap{ { "locations", QVariantList{ QVariantMap{ { "directory", "\\\\a\\b:c\\" }, { "filename", "f" } } } } }
        << QVariantMap{ { "locations", QVariantList{ QVariantMap{ { "directory", "a/b-c/" }, { "filename", "f" } } } } };
    // Nothing but separators leaves an empty directory. The location itself stays in the list,
    // even with both texts empty.
    QTest::newRow("slashes only")
        << QVariantMap{ { "locations", QVariantList{ QVariantMap{ { "directory", "///" }, { "filename", "" } } } } }
        << QVariantMap{ { "locations", QVariantList{ QVariantMap{ { "directory", "" }, { "filename", "" } } } } };
}

void TestIngestJobData::outputs()
{
    QFETCH(QVariantMap, json);
    QFETCH(QVariantMap, written);
    JobOutputData output;
    QVERIFY(output.fromJSON(json));
    // The full form and the modified form must be equal. That holds if reading marks the fields it
    // fills and the full form adds no defaults of its own.
    QCOMPARE(output.toJSON(0).toMap(), written);
    QCOMPARE(output.toJSON(Kelm::SystemData::ModifiedOnly).toMap(), written);
}

void TestIngestJobData::smallRecords_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QVariantMap>("written");
    QTest::newRow("clip") << "clip" << QVariantMap{ { "clip_id", 12 } } << QVariantMap{ { "clip_id", 12 } };
    QTest::newRow("clip without id") << "clip" << QVariantMap{ { "clip_name", "a" } } << QVariantMap{ { "clip_name", "a" } };
    // Sequence id 0 means no sequence, and the camera is dropped along with it. project_id goes
    // out as -1 although the input had none.
    QTest::newRow("multicam no sequence") << "multicam" << QVariantMap{ { "sequence_id", 0 }, { "current_camera", 3 } }
                                          << QVariantMap{ { "project_id", -1 } };
    // With a sequence the camera and switch time survive, and entries_added appears at 0 without
    // having been in the input.
    QTest::newRow("multicam") << "multicam"
                              << QVariantMap{ { "project_id", 2 }, { "sequence_id", 7 }, { "current_camera", 3 }, { "switch_time", "x" } }
                              << QVariantMap{ { "project_id", 2 }, { "sequence_id", 7 }, { "current_camera", 3 },
                                              { "switch_time", "x" }, { "entries_added", 0 } };
    QTest::newRow("file without primary") << "file" << QVariantMap{ { "clip_id", 3 }, { "in", tc25 } }
                                          << QVariantMap{ { "clip_id", 3 }, { "in", tc25 } };
    // Without an interval the repeat count has no effect and 4 is dropped. start_date is written
    // as null, so a reader must expect the key without a date.
    QTest::newRow("schedule without interval") << "schedule" << QVariantMap{ { "repeat_count", 4 } }
                                               << QVariantMap{ { "start_date", QVariant() } };
}

void TestIngestJobData::smallRecords()
{
    QFETCH(QString, record);
    QFETCH(QVariantMap, json);
    QFETCH(QVariantMap, written);
    QVariantMap got;
    // The last branch takes whatever name is left, so a new kind of record needs its own branch
    // before it or it is read as a JobSchedule.
    if (record == QLatin1String("clip"))
        got = reread<JobClipData>(json);
    else if (record == QLatin1String("multicam"))
        got = reread<MulticamSequenceData>(json);
    else if (record == QLatin1String("file"))
        got = reread<JobFileData>(json);
    else
        got = reread<JobSchedule>(json);
    QCOMPARE(got, written);
}

void TestIngestJobData::events()
{
    MessageLog log;
    JobEvent read;
    // The capital letter makes the severity unknown. The read goes on with 0, and the trace it
    // leaves is a debug message, not a warning.
    read.fromJSON(QVariantMap{ { "severity", "Error" }, { "type", "x" } });
    QCOMPARE(read.severity, 0);
    QVERIFY(log.contains(QtDebugMsg, "Unknown ingest job event severity"));
    JobEvent odd;
    odd.severity = 7;
    QCOMPARE(odd.toJSON().toMap().value("severity"), QVariant("unkown"));
    const JobEvent made(JobEvent::Error, QStringLiteral("stopped"), QStringLiteral("ingest:job:failed"));
    const QVariantMap json = made.toJSON().toMap();
    // An event made in code has no timecode, so the key is left out instead of being sent empty.
    // The time is there although none was passed in.
    QVERIFY(!json.contains("timecode"));
    QVERIFY(json.contains("time"));
    QCOMPARE(json.value("message_key"), QVariant("UNKNOWN_MESSAGE_KEY"));
    JobData job;
    job.setEvent(made);
    QVERIFY(job.hasEvents(JobEvent::Error));
    // A job without events answers false even for severity 0.
    QVERIFY(!JobData().hasEvents(0));
}

void TestIngestJobData::captureDescriptions()
{
    const CaptureDescription read(QVariantMap{ { "job_id", QUuid::createUuid().toString() },
                                               { "source_names", QStringList{ "a", "b" } },
                                               { "start", tc25 } });
    QCOMPARE(read.channel, 0);
    QByteArray bytes;
    {
        // The block ends the writing stream before a second one reads the same bytes.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Going through QVariant tests more than the two stream operators: the type must also be
        // known to the meta-type system, or the value could not be rebuilt from the bytes.
        out << QVariant::fromValue(read);
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QCOMPARE(back.value<CaptureDescription>(), read);
    // A name list whose count the bytes cannot hold leaves the stream failed.
    QByteArray bad;
    {
        QDataStream out(&bad, QIODevice::WriteOnly);
        // Announces 1073741824 names in an input that is four bytes long. A reader that made room
        // for the count first would ask for gigabytes of memory.
        out << qint32(1 << 30);
    }
    QDataStream badIn(bad);
    CaptureDescription broken;
    MessageLog log;
    badIn >> broken;
    QVERIFY(badIn.status() != QDataStream::Ok);
    QVERIFY(broken.sourceNames.isEmpty());
}

void TestIngestJobData::captureClips()
{
    CaptureClips clips;
    // A clip is put in beforehand so that the refused read can be seen to leave the list alone:
    // its size is still 1 afterwards.
    clips.clips.append(CaptureClips::Clip());
    MessageLog log;
    // The server_id is missing, and without a valid one the ids are refused as a whole.
    QVERIFY(!clips.fromJSON(QVariantMap{ { "clip_ids", QVariantList{ 5 } } }));
    QVERIFY(log.contains(QtWarningMsg, "invalid uuid:"));
    QCOMPARE(clips.clips.size(), 1);
    const QString server = QUuid::createUuid().toString();
    // A good read replaces the list instead of adding to it: the clip from the start is gone and 5
    // and 6 remain.
    QVERIFY(clips.fromJSON(QVariantMap{ { "server_id", server }, { "clip_ids", QVariantList{ 5, 6 } } }));
    QCOMPARE(clips.clipIds(), (QList<qint32>{ 5, 6 }));
    // With both keys present the detailed clips list wins and clip_ids is ignored, so the result
    // is 8 alone. The detailed form also carries has_index, for which a bare id has no room.
    QVERIFY(clips.fromJSON(QVariantMap{ { "server_id", server },
                                        { "clips", QVariantList{ QVariantMap{ { "clip_id", 8 }, { "has_index", true } } } },
                                        { "clip_ids", QVariantList{ 5 } } }));
    QCOMPARE(clips.clipIds(), QList<qint32>{ 8 });
    QVERIFY(clips.clips.first().hasIndex);
}

// Supplies main() with an application object. The .moc include below is needed because a class
// with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestIngestJobData)
#include "tst_ingestjobdata.moc"
