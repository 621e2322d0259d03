/*
 * Holds one table row for each card format and the code that interprets the rows.
 * CardDeviceType::match walks a row's folder steps and conditions and, if all hold, creates a
 * CardStructure that refers to the same row. That structure then uses the row to test validity,
 * find sidecar files and group files into clips. A new format that fits the existing enum choices
 * needs only another row; a new kind of grouping or sidecar needs a new case in the switches
 * below.
 */
#include "devices/cardstructure.h"

#include "devices/structureasset.h"
#include "devices/structurelocation.h"

#include <QCoreApplication>
#include <QDebug>

namespace CardLayouts {

using L = CardLayout;

// Validity needs a file two levels below the video folder, such as CONTENTS/CLIPS001/AA0001/x.MXF:
// "CLIP*" matches the first level and "*" the second. Recognition is looser and needs only
// CONTENTS with a CLIP* folder in it.
const CardLayout canonXF = {"CanonXFStructure", QT_TRANSLATE_NOOP("Device", "Canon XF"), {"CONTENTS"}, {},
                            "CLIP*", false, {"CONTENTS"}, {"*.MXF"}, &Util::FileType::mxfOp1a,
                            L::ValidFrom::VideoFolder, {"CLIP*", "*"}, {"*"}, L::Assets::OneClipPerFolder,
                            L::SidecarFile::OnlyXmlInFolder, AssetIO::ImportExportCanonXFDevice};

// The video path is a single step containing slashes, so it is entered as a whole or not at all,
// while recognition enters the same four folders one at a time.
const CardLayout jvc = {"JVCStructure", QT_TRANSLATE_NOOP("Device", "JVC"), {"private", "JVC", "CQAV", "CLIP"}, {},
                        QString(), false, {"private/JVC/CQAV/CLIP"}, {"*.MOV"}, &Util::FileType::mov,
                        L::ValidFrom::VideoFiles, {}, {}, L::Assets::OneClipPerFile, L::SidecarFile::JvcInfoFolder,
                        std::nullopt};

// The video folder is DCIM itself, but validity needs a file inside 100DRIFT, so files elsewhere
// under DCIM don't make the card valid.
const CardLayout drift = {"DriftStructure", QT_TRANSLATE_NOOP("Device", "Drift HD"), {"DCIM", "100DRIFT"}, {},
                          QString(), false, {"DCIM"}, {"*.MOV"}, &Util::FileType::mov, L::ValidFrom::VideoFolder,
                          {"100DRIFT"}, {"*"}, L::Assets::OneClipPerFile, L::SidecarFile::None, std::nullopt};

// Recognition includes the validity test here: PRIVATE/PANA_GRP alone isn't enough, one of its
// sub-folders must already hold a .MOV file.
const CardLayout avchdGroup = {"AVCHDGRPStructure", QT_TRANSLATE_NOOP("Device", "AVCHDGRP"), {"PRIVATE", "PANA_GRP"},
                               {}, QString(), true, {"PRIVATE", "PANA_GRP"}, {"*.MOV"}, &Util::FileType::mov,
                               L::ValidFrom::VideoFolder, {"*"}, {"*.MOV"}, L::Assets::OneClipPerFile,
                               L::SidecarFile::None, std::nullopt, "AVCHDGRPDeviceType - treat as PanaGRP"};

// "?PRIVATE" lets both PRIVATE/AVCHD/BDMV/STREAM and AVCHD/BDMV/STREAM be recognised.
const CardLayout avchd = {"AVCHDStructure", QT_TRANSLATE_NOOP("Device", "AVCHD"),
                          {"?PRIVATE", "AVCHD", "BDMV", "STREAM"}, {}, QString(), false,
                          {"PRIVATE", "AVCHD", "BDMV", "STREAM"}, {"*.MTS"}, &Util::FileType::mpegTs,
                          L::ValidFrom::VideoFiles, {}, {}, L::Assets::OneClipPerFile, L::SidecarFile::None,
                          std::nullopt};

const CardLayout sonyHVR = {"SonyHVRStructure", QT_TRANSLATE_NOOP("Device", "Sony HVR"), {"VIDEO", "HVR"}, {},
                            QString(), false, {"VIDEO/HVR"}, {"*.M2T", "*.DV", "*.AVI"}, &Util::FileType::null,
                            L::ValidFrom::VideoFiles, {}, {}, L::Assets::OneClipPerFile, L::SidecarFile::None,
                            std::nullopt};

// With no folder steps, match stays at the root and looks there for a *.RDM folder. Validity also
// starts at the root and needs a path such as A001.RDM/A001_C001.RDC/x.R3D.
const CardLayout r3d = {"R3DStructure", QT_TRANSLATE_NOOP("Device", "R3D"), {}, {}, "*.RDM", false, {"CONTENTS"},
                        {"*.R3D"}, &Util::FileType::r3d, L::ValidFrom::Root, {"*.RDM", "*.RDC"}, {"*.R3D"},
                        L::Assets::OneClipPerFolder, L::SidecarFile::None, AssetIO::ImportExportR3DContainer};

// BIN and SYS must lie in the root beside "Avid MediaFiles". Clips come from the sub-folder "1",
// which recognition doesn't ask for but the video path does.
const CardLayout ikegamiFieldPak = {"IkegamiFieldPakStructure", QT_TRANSLATE_NOOP("Device", "Ikegami FieldPak"),
                                    {"Avid MediaFiles", "MXF"}, {"BIN", "SYS"}, QString(), false,
                                    {"Avid MediaFiles", "MXF", "1"}, {"*.MXF"}, &Util::FileType::mxfOpAtom,
                                    L::ValidFrom::VideoFiles, {}, {}, L::Assets::VideoWithStemAudio,
                                    L::SidecarFile::None, std::nullopt};

} // namespace CardLayouts

// Searches depth first: each call uses up one pattern and tries every matching sub-folder until
// one branch succeeds. With no pattern left, the folder itself must hold a matching file. For the
// levels {"CLIP*", "*"} that means two descents and then the file test.
bool CardStructure::holdsFileAtLevels(const QDir &folder, const QStringList &levels, const QStringList &files,
                                      const QDir &root)
{
    if (!folder.exists())
        return false;
    if (levels.isEmpty())
        return holdsFile(folder, files);
    const QStringList rest = levels.mid(1);
    for (const QString &name : folderNames(folder, {levels.first()})) {
        QDir sub(folder);
        // A sub-folder that can't be entered within root is skipped, and the search goes on with
        // its neighbours.
        if (enterInside(sub, {name}, root) && holdsFileAtLevels(sub, rest, files, root))
            return true;
    }
    return false;
}

bool CardStructure::isValid() const
{
    switch (m_layout.validFrom) {
    case CardLayout::ValidFrom::VideoFiles:
        return hasVideoFiles();
    case CardLayout::ValidFrom::VideoFolder:
        return holdsFileAtLevels(videoFolder(), m_layout.validLevels, m_layout.validFiles, rootDirectory());
    case CardLayout::ValidFrom::Root:
        return holdsFileAtLevels(rootDirectory(), m_layout.validLevels, m_layout.validFiles, rootDirectory());
    }
    return false;
}

Structure::Description CardStructure::description() const
{
    // The rows only mark their format names for translation; the lookup happens here on each call,
    // so the text follows the translator installed at that time.
    return simpleDescription(QCoreApplication::translate("Device", m_layout.format));
}

QDir CardStructure::videoFolder() const
{
    return enterExisting(rootDirectory(), m_layout.videoPath);
}

QString CardStructure::metaDataFile(const QString &clipName) const
{
    const QFileInfo clip(clipName);
    switch (m_layout.sidecar) {
    case CardLayout::SidecarFile::None:
        return QString();
    case CardLayout::SidecarFile::JvcInfoFolder: {
        QDir folder = clip.absoluteDir();
        // The order matters, because cdUp changes folder between the two name tests. For
        // .../CQAV/CLIP/A.1.MOV the result is .../CQAV/INFO/A.1.XML; completeBaseName cuts only
        // the last suffix.
        if (folder.dirName() == QLatin1String("CLIP") && folder.cdUp() && folder.dirName() == QLatin1String("CQAV")
            && enterInside(folder, {QStringLiteral("INFO")}, rootDirectory()))
            return folder.absoluteFilePath(clip.completeBaseName() + QStringLiteral(".XML"));
        qWarning() << "JVCStructure: didn't find info dir";
        return QString();
    }
    case CardLayout::SidecarFile::OnlyXmlInFolder: {
        const QStringList names = fileNames(clip.absoluteDir(), {QStringLiteral("*.XML")});
        // The XML file is found by being the only one beside the clip, not by its name. With none
        // or several the choice would be a guess, so the result is empty.
        if (names.size() == 1)
            return clip.absoluteDir().absoluteFilePath(names.first());
        qWarning().nospace() << typeName() << ": unexpected number of XML files: " << names;
        return QString();
    }
    }
    return QString();
}

StructureAssetPtr CardStructure::assetForLocation(const StructureLocation &location) const
{
    switch (m_layout.assets) {
    case CardLayout::Assets::OneClipPerFile:
        return SimpleDeviceStructure::assetForLocation(location);
    case CardLayout::Assets::OneClipPerFolder:
        return folderClip(location);
    case CardLayout::Assets::VideoWithStemAudio:
        return stemClip(location);
    }
    return StructureAssetPtr(new SingleFileStructureAsset(location));
}

// Every matching file of a folder leads to the same spanned clip, whichever of them the location
// names. Files outside the video folder or with another suffix stay single files.
StructureAssetPtr CardStructure::folderClip(const StructureLocation &location) const
{
    const QString filter = m_layout.videoFilters.value(0);
    // Cuts off "*.", so "*.MXF" gives "MXF". Only the first filter is used, and a row with
    // OneClipPerFolder must write it in the form "*.EXT".
    const QString suffix = filter.mid(2);
    if (!liesInside(location.path(), videoFolder().absolutePath())
        || !location.path().endsWith(suffix, Qt::CaseInsensitive))
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    const QDir folder = location.fileInfo().absoluteDir();
    // Name order, so that the parts of a clip follow its segment numbers
    // whatever order the file system lists them in.
    const QStringList names = fileNames(folder, {filter});
    // A lone file needs no spanning and becomes a plain clip made from the location itself.
    if (names.size() < 2)
        return StructureAssetPtr(new SingleClipStructureAsset(location, {}, fileType()));
    QList<StructureAssetPtr> parts;
    for (const QString &name : names) {
        parts.append(StructureAssetPtr(new SingleClipStructureAsset(
            StructureLocation(location.structure(), folder.absoluteFilePath(name)), {}, fileType())));
    }
    return StructureAssetPtr(new SpannedClipStructureAsset(parts, {}, fileType()));
}

// Starts from any one file of a group and collects the rest. 0012V.MXF and 00121.MXF both lose
// their last character, give the stem "0012" and so lead to the same clip, with 0012V as its
// video.
StructureAssetPtr CardStructure::stemClip(const StructureLocation &location) const
{
    if (!location.path().endsWith(QLatin1String(".MXF"), Qt::CaseInsensitive))
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    const QFileInfo info = location.fileInfo();
    // qMin keeps chopped within range when the base name is empty, as it is for a file called
    // ".MXF".
    const QString stem = info.baseName().chopped(qMin(1, info.baseName().size()));
    const QString videoBase = stem + QLatin1Char('V');
    const QDir folder = info.absoluteDir();
    StructureLocation video;
    QList<StructureLocation> audio;
    // The stem is matched as text, not as a wildcard pattern, and the files
    // are taken in name order, so that audio tracks come in channel order.
    for (const QString &name : fileNames(folder, {QStringLiteral("*.MXF")})) {
        // This comparison is case-sensitive, unlike the suffix test above.
        if (!name.startsWith(stem))
            continue;
        const StructureLocation found(location.structure(), folder.absoluteFilePath(name));
        if (QFileInfo(name).baseName() == videoBase) {
            qDebug() << "video" << found.path();
            video = found;
        } else {
            qDebug() << "audio" << found.path();
            audio.append(found);
        }
    }
    // Without a "V" file there is nothing to attach the audio to, so the location stands alone.
    if (video.isNull())
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    return StructureAssetPtr(new SingleClipStructureAsset(video, audio, fileType()));
}

// Returns a new structure, or nullptr as soon as one condition of the row fails. dir moves down
// with the steps, while folder remains the card's root and the limit for each step.
Structure *CardDeviceType::match(const QDir &folder) const
{
    QDir dir(folder);
    for (const QString &step : m_layout.recognisePath) {
        if (step.startsWith(QLatin1Char('?'))) {
            const QString name = step.mid(1);
            // An absent optional folder is passed over, but one that exists and can't be entered
            // rejects the card.
            if (QFileInfo(dir.filePath(name)).isDir() && !Structure::enterInside(dir, {name}, folder))
                return nullptr;
        } else if (!Structure::enterInside(dir, {step}, folder)) {
            return nullptr;
        }
    }
    for (const QString &name : m_layout.requiredFolders) {
        // Starts again from the root, since required folders lie beside the recognised path and
        // not below it.
        QDir required(folder);
        if (!Structure::enterInside(required, {name}, folder))
            return nullptr;
    }
    if (!m_layout.recogniseSubfolder.isEmpty()
        && CardStructure::folderNamesMatching(dir, m_layout.recogniseSubfolder).isEmpty())
        return nullptr;
    // The levels are applied from the folder that the steps reached. A row that sets this flag
    // therefore needs a recognisePath ending where its validity test begins, as avchdGroup has.
    if (m_layout.recogniseByValidity
        && !CardStructure::holdsFileAtLevels(dir, m_layout.validLevels, m_layout.validFiles, folder))
        return nullptr;
    if (m_layout.recognisedNote)
        qDebug() << m_layout.recognisedNote;
    return new CardStructure(m_layout, folder);
}

Structure *CardDeviceType::fromJson(const QVariant &json) const
{
    const CardLayout &layout = m_layout;
    // The lambda refers to the row and not to this device type. The name passed is the one that
    // CardStructure::typeName reports.
    return structureFromJsonAs<CardStructure>(json, QString::fromLatin1(layout.typeName),
                                              [&layout] { return new CardStructure(layout); });
}
