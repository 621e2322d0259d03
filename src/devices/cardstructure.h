/*
 * Declares the structure and the device type that are driven by CardLayout rows, and the rows
 * themselves. A CardDeviceType is built for one row and hands it to each CardStructure it creates,
 * so what differs between formats is in the row and not in subclasses.
 */
#pragma once

#include "devices/cardlayout.h"
#include "devices/devicetype.h"
#include "devices/simpledevicestructure.h"

//! The structure of a card format described by one CardLayout row.
class CardStructure : public SimpleDeviceStructure
{
public:
    CardStructure(const CardLayout &layout, const QDir &root) : SimpleDeviceStructure(root), m_layout(layout) {}
    // Has no root yet; CardDeviceType::fromJson uses it to create the object that the JSON data is
    // to fill.
    explicit CardStructure(const CardLayout &layout) : m_layout(layout) {}

    bool isValid() const override;
    Description description() const override;
    QString metaDataFile(const QString &clipName) const override;
    // Empty for rows whose importFormat is std::nullopt.
    ImportFormat metaDataImportFormat() const override { return m_layout.importFormat; }
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QString typeName() const override { return QString::fromLatin1(m_layout.typeName); }
    QDir videoFolder() const override;
    QStringList videoFileFilters() const override { return m_layout.videoFilters; }
    Util::FileType fileType() const override { return m_layout.fileType(); }

    //! The folder test of a layout's validity, from the given folder, every
    //! level entered staying inside root.
    static bool holdsFileAtLevels(const QDir &folder, const QStringList &levels, const QStringList &files,
                                  const QDir &root);
    // Makes the folderNames lookup available to CardDeviceType, which isn't a Structure itself.
    static QStringList folderNamesMatching(const QDir &folder, const QString &pattern)
    {
        return folderNames(folder, {pattern});
    }

private:
    // Groups all matching files of the location's folder into one clip.
    StructureAssetPtr folderClip(const StructureLocation &location) const;
    // Groups a video file with the audio files that share its stem.
    StructureAssetPtr stemClip(const StructureLocation &location) const;

    // A reference, not a copy: the row must outlive the structure. The CardLayouts constants do
    // so, but a temporary row would leave this dangling.
    const CardLayout &m_layout;
};

//! The card type of one CardLayout row.
class CardDeviceType : public DeviceType
{
public:
    explicit CardDeviceType(const CardLayout &layout) : m_layout(layout) {}
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override;

private:
    // Passed on to the structures that match and fromJson create, so the row must outlive those as
    // well.
    const CardLayout &m_layout;
};

namespace CardLayouts {
extern const CardLayout canonXF;
extern const CardLayout jvc;
extern const CardLayout drift;
extern const CardLayout avchdGroup;
extern const CardLayout avchd;
extern const CardLayout sonyHVR;
extern const CardLayout r3d;
extern const CardLayout ikegamiFieldPak;
} // namespace CardLayouts
