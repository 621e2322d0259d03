/*
 * Feeds hand-written replies to AafKelmDescription::fromVariant and checks the objects it builds.
 * The first test follows references between the parts, from a sequence segment or a subclip to a
 * clip. The second shows that a broken part is replaced by an empty value while the reply as a
 * whole is still accepted.
 */
#include "data/aafkelmdescription.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::MessageLog;

class TestAafKelmDescription : public QObject
{
    Q_OBJECT

private slots:
    void readsTheReply();
    void brokenValuesReadAsEmpty();
};

void TestAafKelmDescription::readsTheReply()
{
    // Reel is a number here but is expected back as the text "4". The second track has no length
    // or edit rate.
    const QVariantMap clip{ { "mobid", "m1" },
                            { "sourcemobid", "s1" },
                            { "name", "A001" },
                            { "metadata", QVariantMap{ { "Reel", 4 } } },
                            { "tracks", QVariantList{ QVariantMap{ { "length", 250 }, { "editrate", QVariantList{ "50", "2" } },
                                                                   { "slotid", 1 } } } } };
    // The marker list and the sequence segment both refer to the clip by its sourcemobid "s1", not
    // by its mobid "m1". The subclip names a clip that does not exist.
    const QVariantMap reply{
        { "editrate", "25/1" },
        { "clips", QVariantList{ clip } },
        { "markers", QVariantMap{ { "s1", QVariantList{ QVariantMap{ { "name", "m" }, { "position", 12 }, { "color", "red" } },
                                                        QVariantMap{ { "color", "" } } } } } },
        { "sequences", QVariantMap{ { "seq", QVariantMap{ { "name", "Edit" },
                                                          { "sequencecomponents", QVariantList{ QVariantMap{
                                                                { "clips", QVariantList{ QVariantMap{ { "clip", "s1" }, { "length", 25 } } } } } } } } } } },
        { "subclips", QVariantList{ QVariantMap{ { "clip", "nowhere" } } } } };
    AafKelmDescription description;
    QVERIFY(description.fromVariant(reply));
    QCOMPARE(description.editRate(), Media::FrameRate(25, 1));
    QCOMPARE(description.clips().size(), 1);
    const AafKelmClip *read = description.clips().first();
    QCOMPARE(read->metadata.value("Reel"), QStringLiteral("4"));
    // The rate came as the texts "50" and "2"; 50/2 compares equal to 25/1.
    QCOMPARE(read->tracks.first().editRate, Rational(25, 1));
    QCOMPARE(description.markers("s1").size(), 2);
    QCOMPARE(description.markers("s1").first().color, QColor(Qt::red));
    // An empty colour gives an invalid QColor, which can be told apart from black.
    QVERIFY(!description.markers("s1").last().color.isValid());
    const AafKelmClipSegment segment = description.sequences().value("seq").components.first().clips.first();
    // This compares addresses: the segment points at the very clip in clips(), not at a copy.
    QCOMPARE(segment.clip, read);
    // An unresolved reference leaves a null pointer but keeps the subclip, so users of clip must
    // check it.
    QCOMPARE(description.subclips().first().clip, nullptr);
}

void TestAafKelmDescription::brokenValuesReadAsEmpty()
{
    // The log has to exist before fromVariant runs, or the warning would go uncaught.
    MessageLog log;
    AafKelmDescription description;
    // 1e30 does not fit an integer length, and "not a list" stands where a list belongs; the call
    // still returns true.
    QVERIFY(description.fromVariant(QVariantMap{
        { "clips", QVariantList{ QVariantMap{ { "tracks", QVariantList{ QVariantMap{ { "length", 1e30 } } } } } } },
        { "subclips", "not a list" } }));
    QCOMPARE(description.clips().first()->tracks.first().length, 0);
    QCOMPARE(description.clips().first()->tracks.first().editRate, Rational(0, 1));
    QVERIFY(log.contains(QtWarningMsg, "Problem serialising AafKelmTrack"));
    QVERIFY(description.subclips().isEmpty());
    QVERIFY(!description.editRate().isValid());
}

QTEST_MAIN(TestAafKelmDescription)
#include "tst_aafkelmdescription.moc"
