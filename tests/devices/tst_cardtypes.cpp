/*
 * Builds small card folders in temporary directories, has DeviceType::structureFor say what each
 * one is, and checks the structure that comes back: its type, format text, validity, clips and
 * stored JSON form. Most tests pick a folder tree by its text key from one shared table, so the
 * data functions and the table must spell those keys alike. The later tests change a card after it
 * has been made, with links, added or deleted files, and look at how the structure copes. The
 * switch set by DeviceType::setOptionalFormatsEnabled outlives a single test and is not put back,
 * so tests that depend on it set it before they match.
 */
#include "support/cardbuilder.h"
#include "devices/arrirawstructure.h"
#include "devices/device.h"
#include "devices/folderstructure.h"
#include "devices/imagesequencestructure.h"
#include "devices/devicetype.h"
#include "devices/structure.h"
#include "devices/structureasset.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QtTest>

using TestSupport::CardBuilder;
using TestSupport::MessageLog;

namespace {

using Layout = void (*)(const CardBuilder &);

//! Each card layout as the cameras write it, names spelt exactly.
const QMap<QString, Layout> &layouts()
{
    // Built once, on the first call. The lambdas capture nothing, which is what lets them convert
    // to the plain function pointer Layout. A key that is not in the table makes QMap::value
    // return a null pointer, and the callers call the result straight away, so a misspelt key in a
    // data row crashes the test instead of failing it. Keys must also be unique, since a later
    // entry would replace an earlier one.
    static const QMap<QString, Layout> table = {
        {"p2", [](const CardBuilder &b) { b.p2Clip({QStringLiteral("0001AB"), QStringLiteral("ID1")}); }},
        {"p2 empty video", [](const CardBuilder &b) { b.folder(QStringLiteral("CONTENTS/VIDEO")); }},
        {"xdcam ex", [](const CardBuilder &b) { b.files({"BPAV/MEDIAPRO.XML", "BPAV/CLPR/800_0001_01/800_0001_01.MP4"}); }},
        {"xdcam hd", [](const CardBuilder &b) { b.files({"SYSPRO.XML", "Clip/C0001.MXF"}); }},
        {"xdcam hd diskmeta", [](const CardBuilder &b) { b.files({"DISKMETA.XML", "Clip/C0001.MXF"}); }},
        {"xdcam hd discmeta", [](const CardBuilder &b) { b.files({"DISCMETA.XML", "Clip/C0001.MXF"}); }},
        {"canon", [](const CardBuilder &b) { b.files({"DCIM/100CANON/MVI_0001.MOV"}); }},
        {"canon 5d", [](const CardBuilder &b) { b.files({"DCIM/100EOS5D/MVI_0001.MOV"}); }},
        {"canon lower case", [](const CardBuilder &b) { b.files({"DCIM/100canon/MVI_0001.MOV"}); }},
        {"canon xf", [](const CardBuilder &b) { b.files({"CONTENTS/CLIPS001/AA0001/AA000101.MXF", "CONTENTS/CLIPS001/AA0001/AA0001.XML"}); }},
        {"gfcam", [](const CardBuilder &b) { b.files({"BIN001/VIDEO/0012V.MXF"}); }},
        {"gopro", [](const CardBuilder &b) { b.files({"DCIM/100GOPRO/GOPR0001.MP4"}); }},
        {"jvc", [](const CardBuilder &b) { b.files({"private/JVC/CQAV/CLIP/CLIP0001.MOV"}); }},
        {"drift", [](const CardBuilder &b) { b.files({"DCIM/100DRIFT/PICT0001.JPG"}); }},
        {"pana group", [](const CardBuilder &b) { b.files({"PRIVATE/PANA_GRP/001ABCDE/A0001.MOV"}); }},
        {"avchd", [](const CardBuilder &b) { b.files({"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS"}); }},
        {"avchd no private", [](const CardBuilder &b) { b.files({"AVCHD/BDMV/STREAM/00000.MTS"}); }},
        {"avchd empty stream", [](const CardBuilder &b) { b.folder(QStringLiteral("AVCHD/BDMV/STREAM")); }},
        {"flip", [](const CardBuilder &b) { b.files({"DCIM/100VIDEO/VID00001.MOV"}); }},
        {"hvr", [](const CardBuilder &b) { b.files({"VIDEO/HVR/CLIP0001.M2T"}); }},
        {"r3d", [](const CardBuilder &b) { b.files({"A001.RDM/A001_C001.RDC/A001_C001_001.R3D"}); }},
        {"r3d segments", [](const CardBuilder &b) {
             // The second segment of A001_C001 is written before the first. The two segments make
             // one spanned clip, A001_C002 with its single segment makes a plain one, and the RTN
             // file is left as a single file, which gives the 2, 1 and 1 that clipsPerFormat
             // expects.
             b.files({"A001.RDM/A001_C001.RDC/A001_C001_002.R3D", "A001.RDM/A001_C001.RDC/A001_C001_001.R3D",
                      "A001.RDM/A001_C002.RDC/A001_C002_001.R3D", "A001.RDM/A001_C001.RDC/A001_C001.RTN"});
         }},
        {"android", [](const CardBuilder &b) { b.files({"DCIM/100ANDRO/VID_0001.MP4"}); }},
        {"fieldpak", [](const CardBuilder &b) { b.files({"Avid MediaFiles/MXF/1/A001V.MXF", "BIN/x", "SYS/x"}); }},
        {"fieldpak without SYS", [](const CardBuilder &b) { b.files({"Avid MediaFiles/MXF/1/A001V.MXF", "BIN/x"}); }},
        {"fs5 xdcam", [](const CardBuilder &b) { b.files({"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS", "PRIVATE/XDROOT/Clip/C0001.MXF"}); }},
        {"fs5 avchd", [](const CardBuilder &b) {
             // The only clip is in the AVCHD tree.
             b.files({"PRIVATE/AVCHD/BDMV/STREAM/00000.MTS"});
             // An XDROOT clip folder that exists but is empty must not win: the card has the shape
             // of both trees, and the one that holds a clip decides.
             b.folder(QStringLiteral("PRIVATE/XDROOT/Clip"));
         }},
        {"arri", [](const CardBuilder &b) { b.files({"2880x1620/A001C001.0000001.ari", "wav/A001C001.wav"}); }},
        {"documents", [](const CardBuilder &b) { b.files({"Letters/letter.txt", "notes.txt"}); }},
        {"empty", [](const CardBuilder &) {}},
    };
    return table;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and _data at its end, and a
// slot without such a partner once. Tests that need files make their own QTemporaryDir, which
// deletes them when the test returns, so no card is shared between rows.
class TestCardTypes : public QObject
{
    Q_OBJECT

private slots:
    // A row holds a key of layouts(), then the expected type name, format text and validity. The
    // values must be streamed in the order of the columns and with their types; Qt Test stores a
    // plain string literal as a QString. All rows expect a valid structure, the unknown ones
    // included, because a folder that fits no card type still gets a usable UnknownStructure.
    void recognition_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("valid");
        QTest::newRow("p2") << "p2" << "P2Structure" << "P2" << true;
        // An invalid first match gives way to the first later valid one.
        QTest::newRow("p2 without clips") << "p2 empty video" << "UnknownStructure" << "[unknown format]" << true;
        // Rows with the same type name may differ in format, as canon and canon 5d do, so both
        // columns are needed to tell them apart.
        QTest::newRow("xdcam ex") << "xdcam ex" << "XDCamEXStructure" << "XDCam EX" << true;
        QTest::newRow("xdcam hd") << "xdcam hd" << "XDCamStructure" << "XDCam" << true;
        // Any one of SYSPRO.XML, DISKMETA.XML and DISCMETA.XML beside the Clip folder is enough
        // for this type.
        QTest::newRow("xdcam hd DISKMETA") << "xdcam hd diskmeta" << "XDCamStructure" << "XDCam" << true;
        QTest::newRow("xdcam hd DISCMETA") << "xdcam hd discmeta" << "XDCamStructure" << "XDCam" << true;
        QTest::newRow("canon") << "canon" << "CanonStructure" << "Canon" << true;
        QTest::newRow("canon 5d") << "canon 5d" << "CanonStructure" << "Canon 5D" << true;
        // Only the case of the folder name differs from the canon row. The match respects case, so
        // 100canon falls through to the generic camera type.
        QTest::newRow("canon lower case is generic") << "canon lower case" << "GenericDCFStructure" << "Camera" << true;
        QTest::newRow("canon xf") << "canon xf" << "CanonXFStructure" << "Canon XF" << true;
        QTest::newRow("gfcam") << "gfcam" << "GFCAMStructure" << "GFCAM" << true;
        QTest::newRow("gopro") << "gopro" << "GoProStructure" << "GoPro" << true;
        QTest::newRow("jvc") << "jvc" << "JVCStructure" << "JVC" << true;
        // 100DRIFT lies under DCIM like the folders that the generic type takes, so the order in
        // which the types are tried decides this row.
        QTest::newRow("drift before generic") << "drift" << "DriftStructure" << "Drift HD" << true;
        QTest::newRow("panasonic group") << "pana group" << "AVCHDGRPStructure" << "AVCHDGRP" << true;
        QTest::newRow("avchd") << "avchd" << "AVCHDStructure" << "AVCHD" << true;
        QTest::newRow("avchd without PRIVATE") << "avchd no private" << "AVCHDStructure" << "AVCHD" << true;
        // The folder tree is complete but has no clip in it, so the AVCHD type is passed over just
        // as P2 is above.
        QTest::newRow("avchd without clips") << "avchd empty stream" << "UnknownStructure" << "[unknown format]" << true;
        QTest::newRow("flip") << "flip" << "FlipStructure" << "Flip Video" << true;
        QTest::newRow("sony hvr") << "hvr" << "SonyHVRStructure" << "Sony HVR" << true;
        QTest::newRow("red") << "r3d" << "R3DStructure" << "R3D" << true;
        // This shares its structure type with the lower case canon row, and only the format text
        // sets the two apart.
        QTest::newRow("android") << "android" << "GenericDCFStructure" << "Android Device" << true;
        QTest::newRow("fieldpak") << "fieldpak" << "IkegamiFieldPakStructure" << "Ikegami FieldPak" << true;
        // BIN and the media folder are there, but without SYS the card is not taken for a
        // FieldPak.
        QTest::newRow("fieldpak without SYS") << "fieldpak without SYS" << "UnknownStructure" << "[unknown format]" << true;
        QTest::newRow("fs5 with xdcam clips") << "fs5 xdcam" << "XDCamStructure" << "XDCam" << true;
        QTest::newRow("fs5 without xdcam clips") << "fs5 avchd" << "AVCHDStructure" << "AVCHD" << true;
        QTest::newRow("arri raw") << "arri" << "ArriRawStructure" << "ArriRaw" << true;
        QTest::newRow("documents") << "documents" << "UnknownStructure" << "[unknown format]" << true;
        QTest::newRow("empty") << "empty" << "UnknownStructure" << "[unknown format]" << true;
    }

    // Makes the card, matches it and compares the result with the row, then stores the structure
    // as JSON and rebuilds it. The pointer is verified before it is used because QVERIFY leaves
    // the test on failure.
    void recognition()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        const CardBuilder card(dir.filePath(QStringLiteral("CARD")));
        layouts().value(layout)(card);
        // The arri row needs this: with the switch off, the same card comes back as
        // UnknownStructure, as optionalFormatsFollowTheProbe shows.
        DeviceType::setOptionalFormatsEnabled(true);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QVERIFY(structure);
        // QTEST compares the value with the column of that name in the current row, so these
        // columns need no QFETCH.
        QTEST(structure->typeName(), "typeName");
        QTEST(structure->description().format, "format");
        QTEST(structure->isValid(), "valid");
        // The stored form rebuilds a structure of the same type on the same root.
        const QVariantMap json = structure->toJson().toMap();
        QCOMPARE(json.value(QStringLiteral("type_name")).toString(), structure->typeName());
        // The rows for lower case canon and android end here, with only their stored type name
        // checked. A change to how generic structures are stored or rebuilt is therefore not
        // covered by this test.
        if (structure->typeName() != QLatin1String("GenericDCFStructure")) {
            const StructurePtr rebuilt = DeviceType::structureFromJson(json);
            QVERIFY(rebuilt);
            QCOMPARE(rebuilt->typeName(), structure->typeName());
            QCOMPARE(rebuilt->rootDirectory().absolutePath(), structure->rootDirectory().absolutePath());
            // Comparing the whole stored form also catches a field lost on the way that neither
            // the type name nor the root would show.
            QCOMPARE(rebuilt->toJson(), structure->toJson());
        }
    }

    // The expected notes are compared as whole strings, so a change of wording in the device types
    // has to be made here too.
    void recognitionNotesWhichTreeHoldsTheClips_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("note");
        QTest::newRow("panasonic group") << "pana group" << "AVCHDGRPDeviceType - treat as PanaGRP";
        QTest::newRow("fs5 with xdcam clips") << "fs5 xdcam" << "SonyFS5DeviceType - treating as XDCAM";
        QTest::newRow("fs5 without xdcam clips") << "fs5 avchd" << "SonyFS5DeviceType - treating as AVCHD";
    }

    void recognitionNotesWhichTreeHoldsTheClips()
    {
        QFETCH(QString, layout);
        QFETCH(QString, note);
        QTemporaryDir dir;
        const CardBuilder card(dir.filePath(QStringLiteral("CARD")));
        layouts().value(layout)(card);
        // This has to come before the match. Qt Test then swallows the message when it arrives,
        // and fails the test if it never does, which is how the note itself is checked.
        QTest::ignoreMessage(QtDebugMsg, note.toUtf8().constData());
        QVERIFY(DeviceType::structureFor(QDir(card.root())));
    }

    // The column clips counts the assets that are not single files, and spanned counts those among
    // them that join several files, so spanned never exceeds clips. For fieldpak the one clip is
    // A001V.MXF, and the two single files are BIN/x and SYS/x. For arri there is no single file,
    // so the sound file is not listed on its own.
    void clipsPerFormat_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("clips");
        QTest::addColumn<int>("spanned");
        QTest::addColumn<int>("singleFiles");
        QTest::newRow("p2") << "p2" << 1 << 0 << 1;
        QTest::newRow("red segments") << "r3d segments" << 2 << 1 << 1;
        QTest::newRow("canon xf") << "canon xf" << 1 << 0 << 1;
        QTest::newRow("avchd") << "avchd" << 1 << 0 << 0;
        QTest::newRow("sony hvr") << "hvr" << 1 << 0 << 0;
        QTest::newRow("gopro") << "gopro" << 1 << 0 << 0;
        QTest::newRow("fieldpak") << "fieldpak" << 1 << 0 << 2;
        QTest::newRow("gfcam") << "gfcam" << 1 << 0 << 0;
        QTest::newRow("arri raw") << "arri" << 1 << 0 << 0;
    }

    // Sorts the listed assets by their dynamic type and compares the three totals with the row.
    void clipsPerFormat()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        layouts().value(layout)(card);
        DeviceType::setOptionalFormatsEnabled(true);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        int clips = 0;
        int spanned = 0;
        int singleFiles = 0;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            // Leftover files are counted apart and skip the checks below, which are about clips.
            if (asset.dynamicCast<SingleFileStructureAsset>()) {
                ++singleFiles;
                continue;
            }
            ++clips;
            // The cast gives a null pointer for another kind of asset, so this adds 1 for a
            // spanned clip and 0 otherwise.
            spanned += bool(asset.dynamicCast<SpannedClipStructureAsset>());
            // These layouts hold no links, so comparing the paths as written will do.
            // cardFoldersStayOnTheCard has to resolve them first.
            for (const StructureLocation &location : asset->allLocations())
                QVERIFY(Structure::liesInside(location.path(), card.root()));
        }
        QTEST(clips, "clips");
        QTEST(spanned, "spanned");
        QTEST(singleFiles, "singleFiles");
    }

    // The same folder is matched with the switch off and then on. The answer changes between the
    // two calls, so the switch has to be read at each match and not just once at the start. The
    // test ends with the switch on.
    void optionalFormatsFollowTheProbe()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.filePath(QStringLiteral("ARRI")));
        layouts().value(QStringLiteral("arri"))(card);
        DeviceType::setOptionalFormatsEnabled(false);
        QCOMPARE(DeviceType::structureFor(QDir(card.root()))->typeName(), QStringLiteral("UnknownStructure"));
        DeviceType::setOptionalFormatsEnabled(true);
        QCOMPARE(DeviceType::structureFor(QDir(card.root()))->typeName(), QStringLiteral("ArriRawStructure"));
    }

    // Stored forms that cannot be used must give a null structure and not a half-built one. The
    // log has to exist before the first call so that it sees the warnings.
    void jsonFaults()
    {
        MessageLog log;
        // A known type name without a root folder: the type is found, but there is nothing to put
        // it on.
        QVariantMap form{{"type_name", "UnknownStructure"}};
        QVERIFY(!DeviceType::structureFromJson(form));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("JSON has no root_dir field")));
        QVERIFY(log.contains(QtWarningMsg, {QStringLiteral("Failed to import JSON for"), QStringLiteral("UnknownStructure")}));
        // Not JSON of a structure at all, and forms nested without end, give no structure.
        QVERIFY(!DeviceType::structureFromJson(QVariant(QStringLiteral("text"))));
        // The innermost form. Each of the 100 rounds wraps it in a spanned structure whose branch
        // holds it as its left side, which adds two levels, so 201 forms end up inside each other.
        // The reader has to stop at its own limit and say so, without exhausting the stack.
        QVariantMap nested{{"type_name", "BranchStructure"}, {"root_dir", "/"}};
        for (int i = 0; i < 100; ++i)
            nested = QVariantMap{{"type_name", "P2SpannedStructure"}, {"root_dir", "/"},
                                 {"branch", QVariantMap{{"type_name", "BranchStructure"}, {"root_dir", "/"}, {"left", nested}}}};
        QVERIFY(!DeviceType::structureFromJson(nested));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("nests too deeply")));
    }

    // An unknown card is walked into its sub-folders, so a.mov and sub/b.wav become clips, while
    // notes.txt stays a single file. A plain folder structure differs here and leaves sub-folders
    // out, as rebuiltFolderStaysFlat shows.
    void unknownStructureOffersMediaAsClips()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.files({"a.mov", "sub/b.wav", "notes.txt"});
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        int clips = 0;
        int singles = 0;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            clips += bool(asset.dynamicCast<SingleClipStructureAsset>());
            singles += bool(asset.dynamicCast<SingleFileStructureAsset>());
        }
        QCOMPARE(clips, 2);
        QCOMPARE(singles, 1);
    }

    // A card copied with its links keeps them: the folder a card type opens by
    // name may lead to a sibling card, to "/", nowhere or up and across. Only
    // a link that stays on the card is followed; the card then lists exactly
    // its own clips, and no path it hands out lies off the card.
    void cardFoldersStayOnTheCard_data()
    {
        // The column target is a label that the test turns into a real link target, not a path to
        // be used as it stands.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<int>("clips");
        // The type and clips of the card as it is, and with the linked folder
        // off the card, so missing: the card is then what the rest makes of it.
        struct Card
        {
            const char *layout;
            // The folder to be replaced by a link, relative to the card's root.
            const char *linked;
            const char *typeName;
            int clips;
            const char *typeNameOff;
            // Clips are counted without single files here, as in clipsPerFormat.
            int clipsOff;
        };
        const char *unknown = "UnknownStructure";
        // Each entry makes five rows: one with the link kept on the card, which expects typeName
        // and clips, and four with it leading away, which expect typeNameOff and clipsOff. For p2
        // with CONTENTS linked, that is one P2 clip in the first case and an unknown card with
        // none in the other four.
        const Card cards[] = {
            {"p2", "CONTENTS", "P2Structure", 1, unknown, 0},
            // Without its clip XML the video is a file, not a clip.
            {"p2", "CONTENTS/CLIP", "P2Structure", 1, "P2Structure", 0},
            // Its clips come from MEDIAPRO.XML, a placeholder here: the type is what is shown.
            {"xdcam ex", "BPAV", "XDCamEXStructure", 0, unknown, 0},
            {"xdcam ex", "BPAV/CLPR/800_0001_01", "XDCamEXStructure", 0, unknown, 0},
            {"gfcam", "BIN001", "GFCAMStructure", 1, unknown, 0},
            {"canon", "DCIM", "CanonStructure", 1, unknown, 0},
            {"canon", "DCIM/100CANON", "CanonStructure", 1, unknown, 0},
            {"canon xf", "CONTENTS", "CanonXFStructure", 1, unknown, 0},
            {"avchd", "PRIVATE/AVCHD/BDMV/STREAM", "AVCHDStructure", 1, unknown, 0},
            {"xdcam hd", "Clip", "XDCamStructure", 1, unknown, 0},
            // Without its disc clips the card is the AVCHD card the rest of it is.
            {"fs5 xdcam", "PRIVATE/XDROOT/Clip", "XDCamStructure", 1, "AVCHDStructure", 1},
            {"jvc", "private/JVC/CQAV/CLIP", "JVCStructure", 1, unknown, 0},
            {"hvr", "VIDEO/HVR", "SonyHVRStructure", 1, unknown, 0},
            {"r3d", "A001.RDM/A001_C001.RDC", "R3DStructure", 1, unknown, 0},
            // The sound file left is offered as a clip of an unknown card.
            {"arri", "2880x1620", "ArriRawStructure", 1, unknown, 1},
        };
        for (const Card &card : cards) {
            // Ends in a space because the target is appended to it, which makes row names such as
            // "p2, CONTENTS broken".
            const QString name = QStringLiteral("%1, %2 ").arg(QLatin1String(card.layout), QLatin1String(card.linked));
            QTest::newRow(qPrintable(name + "inside the card"))
                << card.layout << card.linked << "inside" << card.typeName << card.clips;
            for (const char *target : {"sibling card", "/", "broken", ".."})
                QTest::newRow(qPrintable(name + target))
                    << card.layout << card.linked << target << card.typeNameOff << card.clipsOff;
        }
    }

    // Makes two cards of the same layout side by side, replaces one folder of the first with a
    // link, and checks that what is listed comes from the first card alone.
    void cardFoldersStayOnTheCard()
    {
        QFETCH(QString, layout);
        QFETCH(QString, linked);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const CardBuilder card(dir.filePath(QStringLiteral("CARD")));
        const CardBuilder sibling(dir.filePath(QStringLiteral("OTHER")));
        layouts().value(layout)(card);
        layouts().value(layout)(sibling);
        // Another clip on the sibling card, so that its clips show if they leak in.
        for (const StructureAssetPtr &asset : Structure::assets(DeviceType::structureFor(QDir(sibling.root())))) {
            for (const StructureLocation &location : asset->allLocations()) {
                const QFileInfo info(location.path());
                // A copy such as 9MVI_0001.MOV beside MVI_0001.MOV gives the sibling more clips
                // than the card. Without it both cards would have the same number, and a link
                // wrongly followed to the sibling could still give the right count.
                QFile::copy(info.absoluteFilePath(), info.absoluteDir().filePath(QStringLiteral("9") + info.fileName()));
            }
        }
        const QString link = card.path(linked);
        // Only the parts of the path are read from this later on, so it still serves after the
        // folder has been renamed or removed.
        const QFileInfo linkInfo(link);
        QString pointsTo;
        if (target == QLatin1String("inside")) {
            // A bare name is resolved from the folder the link lies in, so the target is the
            // renamed folder next to it. The files can then be reached under both names, yet the
            // clips must still be counted once.
            pointsTo = QStringLiteral("0KEPT");
            QVERIFY(QDir(linkInfo.absolutePath()).rename(linkInfo.fileName(), pointsTo));
        } else {
            // The real folder has to go first, because QFile::link does not replace an existing
            // name.
            QVERIFY(QDir(link).removeRecursively());
            // The sibling is linked by its absolute path here, and in the last branch by a
            // relative one. For DCIM/100CANON the latter is ../../OTHER/DCIM/100CANON, which
            // climbs out of the card and down into the other. The broken target is never created,
            // so that link leads nowhere.
            if (target == QLatin1String("sibling card"))
                pointsTo = sibling.path(linked);
            else if (target == QLatin1String("/"))
                pointsTo = QStringLiteral("/");
            else if (target == QLatin1String("broken"))
                pointsTo = dir.filePath(QStringLiteral("gone"));
            else
                pointsTo = QDir(linkInfo.absolutePath()).relativeFilePath(sibling.path(linked));
        }
        QVERIFY(QFile::link(pointsTo, link));
        DeviceType::setOptionalFormatsEnabled(true);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QVERIFY(structure);
        QTEST(structure->typeName(), "typeName");
        // The temporary directory may itself lie behind a link, as it does on some systems, so the
        // root is resolved just like the paths compared with it.
        const QString root = QFileInfo(card.root()).canonicalFilePath();
        int clips = 0;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            if (asset.dynamicCast<SingleFileStructureAsset>())
                continue;
            ++clips;
            for (const StructureLocation &location : asset->allLocations()) {
                // The path as written starts with the card's root even when a folder in it is a
                // link to the sibling. Only the resolved path shows where the file really is.
                QVERIFY2(Structure::liesInside(location.fileInfo().canonicalFilePath(), root), qPrintable(location.path()));
                // A structure may name a metadata file that does not exist, as the ARRI one does
                // in arriValidityFollowsTheClipFolder. Such a name has no resolved path, so only
                // files that are there are checked.
                const QString sidecar = structure->metaDataFile(location.path());
                if (!sidecar.isEmpty() && QFileInfo::exists(sidecar))
                    QVERIFY2(Structure::liesInside(QFileInfo(sidecar).canonicalFilePath(), root), qPrintable(sidecar));
            }
        }
        QTEST(clips, "clips");
        // The result is not compared. The call just has to return on a card with such a link.
        structure->description();
    }

    // A card mounted through a link (the root itself a link) is the whole card.
    void cardMountedThroughALink_data()
    {
        QTest::addColumn<QString>("layout");
        for (const char *layout : {"p2", "xdcam ex", "gfcam", "canon", "canon xf", "avchd", "xdcam hd", "jvc", "hvr",
                                   "arri", "fs5 xdcam", "fieldpak", "r3d segments"})
            QTest::newRow(layout) << layout;
    }

    // Matches one card twice, by its own path and through a link beside it, and expects the same
    // type, validity and number of assets. A guard against links that lead off the card must
    // therefore not turn away the root itself.
    void cardMountedThroughALink()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        const CardBuilder card(dir.filePath(QStringLiteral("CARD")));
        layouts().value(layout)(card);
        const QString mount = dir.filePath(QStringLiteral("MOUNT"));
        QVERIFY(QFile::link(card.root(), mount));
        DeviceType::setOptionalFormatsEnabled(true);
        const StructurePtr plain = DeviceType::structureFor(QDir(card.root()));
        const StructurePtr linked = DeviceType::structureFor(QDir(mount));
        QCOMPARE(linked->typeName(), plain->typeName());
        QCOMPARE(linked->isValid(), plain->isValid());
        // Single files are counted here as well, so a leftover file lost through the link would
        // show too.
        QCOMPARE(Structure::assets(linked).size(), Structure::assets(plain).size());
    }

    // A link from inside the card back to its root must not walk for ever.
    void loopingLinkEnds()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        card.files({"AVCHD/BDMV/STREAM/00000.MTS", "AVCHD/BDMV/STREAM/00001.MTS"});
        // Following this link from the root would lead to the root again, by way of
        // AVCHD/BDMV/loop.
        QVERIFY(QFile::link(card.root(), card.path(QStringLiteral("AVCHD/BDMV/loop"))));
        // A second, shorter loop starts in the very folder that holds the clips:
        // STREAM/back/STREAM/back and so on.
        QVERIFY(QFile::link(card.path(QStringLiteral("AVCHD/BDMV")), card.path(QStringLiteral("AVCHD/BDMV/STREAM/back"))));
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("AVCHDStructure"));
        const QList<StructureAssetPtr> assets = Structure::assets(structure);
        // Assets of all kinds are counted, so each of the two files must be listed once, and
        // neither link may add an entry of its own.
        QCOMPARE(assets.size(), 2);
        QVERIFY(structure->validate());
    }

    // The validator watches the first clip file the card held. A card that held
    // none turns invalid once one appears, so that the monitor probes it again
    // and its clips are listed; the structure is freed with its last pointer.
    void validatorWatchesTheCard_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("valid");
        // Holds a picture but no clip, which is enough for the card to be recognised and valid.
        const QStringList emptyCard{"DCIM/100CANON/IMG_0001.JPG"};
        const QString first = QStringLiteral("DCIM/100CANON/MVI_0001.MOV");
        const QString second = QStringLiteral("DCIM/100CANON/MVI_0002.MOV");
        QTest::newRow("no clip, nothing changes") << emptyCard << QStringList() << QStringList() << true;
        QTest::newRow("no clip, a picture added") << emptyCard << QStringList{"DCIM/100CANON/IMG_0002.JPG"}
                                                  << QStringList() << true;
        QTest::newRow("no clip, a clip recorded") << emptyCard << QStringList{second} << QStringList() << false;
        QTest::newRow("a clip, another recorded") << QStringList{first} << QStringList{second} << QStringList() << true;
        // The other clip is recorded after the device was made, so the watch stays on the first
        // one. Deleting that turns the card invalid although a clip is still there.
        QTest::newRow("the watched clip deleted, another left")
            << QStringList{first} << QStringList{second} << QStringList{first} << false;
        // Here the file that goes is the one that was added later, which was never watched.
        QTest::newRow("another clip deleted") << QStringList{first} << QStringList{second} << QStringList{second}
                                              << true;
    }

    void validatorWatchesTheCard()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        QFETCH(bool, valid);
        // Taken before a device exists and compared at the end, so structures that other code
        // still holds do not upset the result.
        const int count = Counter<Structure>::count();
        {
            QTemporaryDir dir;
            const CardBuilder card(dir.path());
            card.files(before);
            // The device has to be made between the two sets of files, because what it finds now
            // is what later changes are measured against.
            Device device{QDir(card.root())};
            QVERIFY(device.isValid());
            card.files(added);
            for (const QString &file : removed)
                QVERIFY(QFile::remove(card.path(file)));
            // The same device is asked again without a new match, so the answer comes from its
            // validator looking at the changed folder.
            QCOMPARE(device.isValid(), valid);
        }
        // The validator's reference to its structure does not keep it alive.
        QCOMPARE(Counter<Structure>::count(), count);
    }

    void canonXfSpansAClipFolderInNameOrder()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // The files are created in the order 103, 101, 102, so a clip that kept the order of
        // creation would fail the comparison of names below.
        card.files({"CONTENTS/CLIPS001/AA0001/AA000103.MXF", "CONTENTS/CLIPS001/AA0001/AA000101.MXF",
                    "CONTENTS/CLIPS001/AA0001/AA000102.MXF", "CONTENTS/CLIPS001/AA0001/AA0001.XML"});
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("CanonXFStructure"));
        QList<QSharedPointer<SpannedClipStructureAsset>> spanned;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            if (auto clip = asset.dynamicCast<SpannedClipStructureAsset>())
                spanned.append(clip);
        }
        // Checked before first() is called, which needs a list that is not empty.
        QCOMPARE(spanned.size(), 1);
        QStringList names;
        for (const StructureLocation &location : spanned.first()->allLocations())
            names.append(location.fileInfo().fileName());
        QCOMPARE(names, QStringList({"AA000101.MXF", "AA000102.MXF", "AA000103.MXF"}));
        // The metadata file is named after the clip's folder, AA0001, and not after the media file
        // AA000101, so the files of a spanned clip can share it.
        QCOMPARE(structure->metaDataFile(card.path(QStringLiteral("CONTENTS/CLIPS001/AA0001/AA000101.MXF"))),
                 card.path(QStringLiteral("CONTENTS/CLIPS001/AA0001/AA0001.XML")));
        QCOMPARE(int(*structure->metaDataImportFormat()), 17);
    }

    // The clip is the same whichever of its files the walk meets first, and
    // its audio comes in channel order.
    void fieldPakClipDoesNotDependOnWalkOrder()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // The second audio file is created first and the video last. BIN and SYS are needed for
        // the card to count as a FieldPak at all.
        card.files({"Avid MediaFiles/MXF/1/A001A2.MXF", "Avid MediaFiles/MXF/1/A001A1.MXF",
                    "Avid MediaFiles/MXF/1/A001V.MXF", "BIN/x", "SYS/x"});
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("IkegamiFieldPakStructure"));
        QSharedPointer<SingleClipStructureAsset> clip;
        int clips = 0;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            if (auto single = asset.dynamicCast<SingleClipStructureAsset>()) {
                clip = single;
                ++clips;
            }
        }
        // Also makes sure that clip was set before it is used below.
        QCOMPARE(clips, 1);
        // The video is the clip's main location, while locations() holds just the audio, in the
        // order A1, A2.
        QCOMPARE(clip->location().fileInfo().fileName(), QStringLiteral("A001V.MXF"));
        QStringList audio;
        for (const StructureLocation &location : clip->locations())
            audio.append(location.fileInfo().fileName());
        QCOMPARE(audio, QStringList({"A001A1.MXF", "A001A2.MXF"}));
    }

    // Frames in a frame-size folder the clip is not made from make no valid card.
    void arriValidityFollowsTheClipFolder()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // The size folder that the clip would be made from exists but is empty, and the frames lie
        // in another one.
        card.folder(QStringLiteral("2880x2160"));
        card.files({"3424x2202/A001C001.0000001.ari"});
        // The device type is asked directly because structureFor passes over an invalid match, and
        // this test needs the invalid structure in hand.
        const StructurePtr structure(ArriRawDeviceType().match(QDir(card.root())));
        QVERIFY(structure);
        QVERIFY(!structure->isValid());
        card.files({"2880x2160/A001C001.0000001.ari"});
        // The same object is now valid without being matched again, so validity follows what is on
        // the disk and is not fixed when the structure is made.
        QVERIFY(structure->isValid());
        const QString frame = card.path(QStringLiteral("2880x2160/A001C001.0000001.ari"));
        // There is no xml folder yet, so no metadata file is named.
        QCOMPARE(structure->metaDataFile(frame), QString());
        card.folder(QStringLiteral("xml"));
        // The frame number is dropped, which turns A001C001.0000001.ari into A001C001.xml. The
        // folder is enough for the name to be given; the file itself was never written.
        QCOMPARE(structure->metaDataFile(frame), card.path(QStringLiteral("xml/A001C001.xml")));
    }

    // A plain folder rebuilt from its stored form still leaves its sub-folders out.
    void rebuiltFolderStaysFlat()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // Three files but two assets: sub/c.mov must be left out both before and after the
        // structure is stored.
        card.files({"a.mov", "b.wav", "sub/c.mov"});
        const StructurePtr structure(FolderDeviceType().match(QDir(card.root())));
        QCOMPARE(Structure::assets(structure).size(), 2);
        const StructurePtr rebuilt(FolderDeviceType().fromJson(structure->toJson()));
        QVERIFY(rebuilt);
        QCOMPARE(Structure::assets(rebuilt).size(), 2);
        // A plain folder has no format name and gives its resolved path instead.
        QCOMPARE(rebuilt->description().format, QDir(card.root()).canonicalPath());
    }

    // An image-sequence folder rebuilt from its stored form still walks only its
    // own files: a sub-folder's files are not offered as clips of the sequence.
    void rebuiltImageSequenceStaysFlat()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        // The two frames and a.wav make one asset and notes.txt a second. The files in sub would
        // add to that if the walk went down.
        card.files({"f0001.dpx", "f0002.dpx", "a.wav", "notes.txt", "sub/f0003.dpx", "sub/other.txt"});
        const StructurePtr structure(new ImageSequenceStructure(QDir(card.root()), Util::FileType::dpx()));
        QCOMPARE(Structure::assets(structure).size(), 2);
        const StructurePtr rebuilt(ImageSequenceDeviceType().fromJson(structure->toJson()));
        QVERIFY(rebuilt);
        QCOMPARE(rebuilt->typeName(), QStringLiteral("ImageSequenceStructure"));
        // The cast relies on the type name checked just before. The file type has to survive
        // storing, because it says which files are the frames.
        QCOMPARE(static_cast<ImageSequenceStructure *>(rebuilt.data())->fileType(), Util::FileType::dpx());
        QStringList names;
        for (const StructureAssetPtr &asset : Structure::assets(rebuilt)) {
            for (const StructureLocation &location : asset->allLocations())
                names.append(QDir(card.root()).relativeFilePath(location.path()));
        }
        // Sorted because this test is about which files are listed, not their order. The paths are
        // relative to the card, so a file from sub would stand out.
        names.sort();
        QCOMPARE(names, QStringList({"a.wav", "f0001.dpx", "f0002.dpx", "notes.txt"}));
    }

    void imageSequenceInFrameOrder()
    {
        QTemporaryDir dir;
        const CardBuilder card(dir.path());
        using TestSupport::MediaFixtures::audio;
        using TestSupport::MediaFixtures::video;
        // Writes eleven frames numbered from 95, so frame0095.dpx to frame0105.dpx, and the two
        // sound files with b before a.
        const QStringList made = card.media({{QStringLiteral("frame%04d.dpx"), video({"-frames:v", "11", "-start_number", "95"})},
                                             {QStringLiteral("b.wav"), audio({"-c:a", "pcm_s16le"})},
                                             {QStringLiteral("a.wav"), audio({"-c:a", "pcm_s16le"})}},
                                            0.5);
        // Counts the entries asked for above, not the files: the frame pattern is one entry
        // although it writes eleven files.
        QCOMPARE(made.size(), 3);
        DeviceType::setOptionalFormatsEnabled(true);
        const StructurePtr structure = DeviceType::structureFor(QDir(card.root()));
        QCOMPARE(structure->typeName(), QStringLiteral("ImageSequenceStructure"));
        QStringList names;
        int sequences = 0;
        for (const StructureAssetPtr &asset : Structure::assets(structure)) {
            if (asset.dynamicCast<SingleFileStructureAsset>())
                continue;
            ++sequences;
            for (const StructureLocation &location : asset->allLocations())
                names.append(location.fileInfo().fileName());
        }
        QCOMPARE(sequences, 1);
        // The eleven frames and the two sound files all belong to the one sequence.
        QCOMPARE(names.size(), 13);
        // Index 3 is frame 95 + 3 = 98, so this slice covers the step from 99 to 100. The sound
        // files follow from index 11, after the last frame, sorted by name.
        QCOMPARE(names.mid(3, 3), QStringList({"frame0098.dpx", "frame0099.dpx", "frame0100.dpx"}));
        QCOMPARE(names.mid(11), QStringList({"a.wav", "b.wav"}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCardTypes)
#include "tst_cardtypes.moc"
