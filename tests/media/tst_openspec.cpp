/*
 * Checks OpenSpec, the set of URLs and options that describes what to open, and its conversion to
 * and from a QVariant map. The setters turn paths into file URLs, toVariant() writes only the
 * values that were set, and fromVariant() merges a map into an existing spec. A receiver therefore
 * keeps its old values for keys that the map lacks.
 */
#include "media/openspec.h"
#include "support/messagelog.h"

#include <QTest>

using Media::OpenSpec;
using Util::FileType;

class TestOpenSpec : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void primaryForms();
    void variantHoldsOnlyWhatIsSet();
    void variantRoundTrip();
    void fromVariantReplacesPresentKeys();
};

void TestOpenSpec::defaults()
{
    const OpenSpec spec;
    QVERIFY(spec.primary().isEmpty());
    QVERIFY(spec.audio().isEmpty());
    QVERIFY(spec.data().isEmpty());
    QVERIFY(spec.fileType().isNull());
    QCOMPARE(spec.audioOffset(), 0u);
    // Both start out true; setFlag(false) turns fastDevice() off as well, as primaryForms() shows.
    QVERIFY(spec.flag());
    QVERIFY(spec.fastDevice());
    QCOMPARE(spec.toVariant().toMap(), QVariantMap());
}

void TestOpenSpec::primaryForms()
{
    OpenSpec spec;
    spec.setPrimary(QUrl("http://127.0.0.1:8080/proxy/clip.mov?index=true"));
    QCOMPARE(spec.primary().toString(), QString("http://127.0.0.1:8080/proxy/clip.mov?index=true"));
    spec.setPrimary(QString("/media/card/clip 1.mxf"));
    QCOMPARE(spec.primary(), QUrl::fromLocalFile("/media/card/clip 1.mxf"));
    // The ".." is resolved, so the same file reached by another path gives the same URL.
    spec.setPrimary(QFileInfo("/media/card/../card/clip.mxf"));
    QCOMPARE(spec.primary(), QUrl::fromLocalFile("/media/card/clip.mxf"));
    // The order given is kept and not sorted: A02 stays ahead of A01.
    spec.setAudioFiles({"/media/card/A02.wav", "/media/card/A01.wav"});
    QCOMPARE(spec.audio(), QList<QUrl>({QUrl::fromLocalFile("/media/card/A02.wav"),
                                        QUrl::fromLocalFile("/media/card/A01.wav")}));
    spec.setFlag(false);
    QVERIFY(!spec.fastDevice());
    const OpenSpec copy = spec;
    QVERIFY(!copy.flag());
    QCOMPARE(copy.audio().size(), 2);
}

void TestOpenSpec::variantHoldsOnlyWhatIsSet()
{
    OpenSpec spec;
    spec.setPrimary(QString("/clips/a.mov"));
    // The flag differs from its default, yet only "primary" is written. It does not travel in the
    // variant, so a receiver keeps its own.
    spec.setFlag(false);
    QCOMPARE(spec.toVariant().toMap().keys(), QStringList{"primary"});
    QCOMPARE(spec.toVariant().toMap().value("primary").toString(), QString("file:///clips/a.mov"));

    spec.setAudioOffset(1920);
    spec.setFileType(FileType::mov());
    spec.setData({QUrl::fromLocalFile("/clips/a.cc")});
    const QVariantMap map = spec.toVariant().toMap();
    // QVariantMap sorts its keys, so this order is alphabetical and not the order of the setters.
    QCOMPARE(map.keys(), QStringList({"audio_offset", "container", "data", "primary"}));
    QCOMPARE(map.value("audio_offset").toUInt(), 1920u);
    QCOMPARE(map.value("container").toString(), FileType::mov().name());
    QCOMPARE(map.value("data").toList(), QVariantList{"file:///clips/a.cc"});
}

void TestOpenSpec::variantRoundTrip()
{
    OpenSpec spec;
    spec.setPrimary(QString("/clips/a.mxf"));
    spec.setAudioFiles({"/clips/a1.mxf", "/clips/a2.mxf"});
    spec.setData({QUrl::fromLocalFile("/clips/anc.bin")});
    // The type does not fit the .mxf paths, so one guessed from the suffix would fail the compare
    // below.
    spec.setFileType(FileType::wav());
    spec.setAudioOffset(42);
    OpenSpec back;
    QVERIFY(back.fromVariant(spec.toVariant()));
    QCOMPARE(back.primary(), spec.primary());
    QCOMPARE(back.audio(), spec.audio());
    QCOMPARE(back.data(), spec.data());
    QCOMPARE(back.fileType(), FileType::wav());
    QCOMPARE(back.audioOffset(), 42u);
}

void TestOpenSpec::fromVariantReplacesPresentKeys()
{
    OpenSpec spec;
    spec.setAudioFiles({"/clips/a1.wav"});
    spec.setPrimary(QString("/clips/a.mov"));
    QVariantMap map;
    map.insert("primary", "file:///clips/b.mov");
    // Unknown keys are skipped without failing the call, and the missing "audio" key leaves the
    // one audio file in place.
    map.insert("unknown", 5);
    QVERIFY(spec.fromVariant(map));
    QCOMPARE(spec.primary(), QUrl::fromLocalFile("/clips/b.mov"));
    QCOMPARE(spec.audio().size(), 1);

    // A key that is present replaces the value even when it is empty: this clears the list, where
    // leaving the key out would keep it.
    map.insert("audio", QVariantList());
    spec.fromVariant(map);
    QVERIFY(spec.audio().isEmpty());

    // An unknown type name does not keep the old type; mov is replaced by the null type.
    map.insert("container", "definitely-not-a-type");
    spec.setFileType(FileType::mov());
    spec.fromVariant(map);
    QVERIFY(spec.fileType().isNull());
    // An invalid variant acts like an empty map: it succeeds and changes nothing.
    QVERIFY(spec.fromVariant(QVariant()));
    QCOMPARE(spec.primary(), QUrl::fromLocalFile("/clips/b.mov"));
}

QTEST_GUILESS_MAIN(TestOpenSpec)
#include "tst_openspec.moc"
