// Storage kinds, vendors and capabilities with their texts.

#include "../support/messagelog.h"

#include "data/storagekind.h"

#include <QTest>

using namespace Kelm;

// Each table lists numeric kinds next to their texts. The numbers are written out rather than
// taken from an enum, so renumbering a kind shows up as a failing row.
class TestStorageKind : public QObject
{
    Q_OBJECT

private slots:
    void kindFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("key") << "quillmere" << 1;
        // A second spelling of kind 1. It is accepted on reading only, as writing kind 1 gives
        // "quillmere".
        QTest::newRow("auto") << "auto" << 1;
        QTest::newRow("cifs") << "cifs" << 2;
        QTest::newRow("long smb") << "SMB Mediaspace" << 2;
        QTest::newRow("windows smb") << "Windows/SMB Mediaspace" << 2;
        QTest::newRow("zuv display") << "Zuv" << 20;
        QTest::newRow("generic s3") << "generic_s3" << 12;
        QTest::newRow("harmonic long") << "Harmonic MediaGrid Mediaspace" << 22;
        QTest::newRow("storiqone") << "storiqone" << 23;
        // The short display text is not a key: "SMB" fails although "cifs" and "SMB Mediaspace"
        // both give 2. Lookups are also case sensitive, so "NFS" fails below.
        QTest::newRow("display only") << "SMB" << 0;
        QTest::newRow("no such long form") << "Quillmere Mediaspace" << 0;
        QTest::newRow("case matters") << "NFS" << 0;
        QTest::newRow("suffixed display") << "Avid Mediaspace" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void kindFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        // Created before the lookup so that it catches the warning, which must appear for kind 0
        // and for no other row.
        TestSupport::MessageLog log;
        QCOMPARE(storageKindFromString(text), kind);
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("Unknown media space type:")), kind == 0);
    }

    void kindTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("warns");
        QTest::newRow("shared") << 1 << "quillmere" << "Quillmere Mediaspace" << false;
        QTest::newRow("isis") << 4 << "isis" << "Avid Mediaspace" << false;
        QTest::newRow("flashnet") << 8 << "flashnet" << "Masstech FlashNet Mediaspace" << false;
        QTest::newRow("azure") << 17 << "azure_smb" << "Azure Files Mediaspace" << false;
        QTest::newRow("zero") << 0 << "unknown" << "Unknown Mediaspace" << true;
        // Kinds run from 1 to 23, so 0 and 24 are the nearest values outside at either end.
        QTest::newRow("past the end") << 24 << "unknown" << "Unknown Mediaspace" << true;
    }
    void kindTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, display);
        QFETCH(bool, warns);
        TestSupport::MessageLog log;
        QCOMPARE(storageKindToString(kind), key);
        QCOMPARE(uiStringFromType(kind, true), display);
        // The key lookup and the display lookup each warn once for an unknown kind, which makes
        // two.
        QCOMPARE(log.warnings().size(), warns ? 2 : 0);
        // Kinds 0 and 24 share the key "unknown", so that text cannot lead back to both and is not
        // tried.
        if (!warns)
            QCOMPARE(storageKindFromString(key), kind);
    }

    void everyKeyReadsBack()
    {
        for (int kind = 1; kind <= 23; ++kind)
            QCOMPARE(storageKindFromString(storageKindToString(kind)), kind);
    }

    void vendors()
    {
        // The vendor follows the kind after a colon. Vendor 0 adds nothing, not even the colon, as
        // the next line shows.
        QCOMPARE(storageTypeVendorId(12, 1), QStringLiteral("generic_s3:wasabi"));
        QCOMPARE(storageTypeVendorId(6, 0), QStringLiteral("s3"));
        QCOMPARE(storageVendorFromString(QStringLiteral("huawei")), 26);
        // Started after the valid lookups, so the count of three belongs to the three failing ones
        // below.
        TestSupport::MessageLog log;
        QCOMPARE(storageVendorToString(10), QStringLiteral("unknown"));
        QCOMPARE(storageVendorToString(0), QStringLiteral("unknown"));
        // Vendor names are case sensitive too: "wasabi" is the name of vendor 1, but "Wasabi"
        // gives 0.
        QCOMPARE(storageVendorFromString(QStringLiteral("Wasabi")), 0);
        QCOMPARE(log.warnings().size(), 3);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("no ui name for media space vendor")));
    }

    void kindInfo_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("capabilities");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("note");
        QTest::newRow("shared") << 1 << 255 << true << "";
        // 152 is 128 + 16 + 8, the same three flags that capabilitiesJSON turns into names.
        QTest::newRow("flashnet") << 8 << 152 << true << "FlashNet partial file restore";
        // Not being listed does not mean having no abilities: this kind still reports 136, which
        // is 128 + 8.
        QTest::newRow("blackpearl not listed") << 15 << 136 << false << "";
        QTest::newRow("harmonic") << 22 << 251 << true << "Requires install of OMFS drivers";
        // The reverse case: the kind is listed but has no capability, so the rest of its info
        // stays empty.
        QTest::newRow("zuv listed but empty") << 20 << 0 << false << "";
        QTest::newRow("local") << 5 << 0 << false << "";
        QTest::newRow("outside") << 99 << 0 << false << "";
    }
    void kindInfo()
    {
        QFETCH(int, kind);
        QFETCH(int, capabilities);
        QFETCH(bool, listed);
        QFETCH(QString, note);
        const StorageKindInfo info = storageKindInfo(kind);
        QCOMPARE(info.capabilities, capabilities);
        QCOMPARE(info.listed, listed);
        QCOMPARE(info.note, note);
        // The info carries its kind only when there are capabilities. Kind 20 therefore comes back
        // with kind 0 and no display text, just like 99, and only listed tells them apart.
        QCOMPARE(info.kind == 0, capabilities == 0);
        QCOMPARE(info.displayText.isEmpty(), info.kind == 0);
    }

    void capabilitiesJSON()
    {
        const QVariantMap none = StorageCapabilities::toJSON(0).toMap();
        // Flags that are not set are written as false rather than left out, so even 0 gives eight
        // keys.
        QCOMPARE(none.size(), 8);
        for (const QVariant &v : none)
            QCOMPARE(v.toBool(), false);
        const QVariantMap some = StorageCapabilities::toJSON(152).toMap();
        QStringList set;
        // A QVariantMap is walked in key order, so the names arrive alphabetically and not in the
        // order of their bits.
        for (auto it = some.constBegin(); it != some.constEnd(); ++it) {
            if (it->toBool())
                set.append(it.key());
        }
        QCOMPARE(set, (QStringList{"delete_file", "full_copy", "partial_copy"}));
        for (int flags : {0, 1, 152, 251, 255})
            QCOMPARE(StorageCapabilities::fromJSON(StorageCapabilities::toJSON(flags)), flags);

        TestSupport::MessageLog log;
        // The text "true" counts as true and the unknown key is ignored without a warning, leaving
        // 4 + 1 = 5.
        QCOMPARE(StorageCapabilities::fromJSON(QVariantMap{{"scan", true}, {"ewc", "true"}, {"foo", true}}), 5);
        QCOMPARE(StorageCapabilities::fromJSON(QVariantMap{{"scan", false}}), 0);
        QVERIFY(log.warnings().isEmpty());
        // An empty map warns, as does a body that is no map, while a map with one false flag gave
        // the same 0 silently.
        QCOMPARE(StorageCapabilities::fromJSON(QVariantMap()), 0);
        QCOMPARE(StorageCapabilities::fromJSON(QStringLiteral("scan")), 0);
        QCOMPARE(log.warnings().size(), 2);
        // A name belongs to a single flag; 3 has two bits set and so has none.
        QCOMPARE(StorageCapabilities::name(3), QStringLiteral("unknown"));
    }
};

QTEST_GUILESS_MAIN(TestStorageKind)
#include "tst_storagekind.moc"
