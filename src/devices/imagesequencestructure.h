#pragma once

#include "devices/devicetype.h"
#include "devices/leafstructure.h"
#include "devices/structureasset.h"

//! A clip made of numbered still frames and the sound files beside them.
class ImageSequenceStructureAsset : public StructureAsset
{
public:
    ImageSequenceStructureAsset(const QList<StructureLocation> &images, const QList<StructureLocation> &audioFiles,
                                const Util::FileType &fileType)
        : m_images(images), m_audioFiles(audioFiles), m_fileType(fileType)
    {
    }
    QList<StructureLocation> allLocations() const override { return m_images + m_audioFiles; }
    QList<StructureLocation> images() const { return m_images; }
    QList<StructureLocation> audioFiles() const { return m_audioFiles; }
    Util::FileType fileType() const { return m_fileType; }

private:
    QList<StructureLocation> m_images;
    QList<StructureLocation> m_audioFiles;
    Util::FileType m_fileType;
};

//! A folder holding one numbered image sequence: its own files only.
class ImageSequenceStructure : public LeafStructure
{
public:
    ImageSequenceStructure(const QDir &root, const Util::FileType &fileType)
        : LeafStructure(root, 0), m_fileType(fileType)
    {
    }
    //! For the JSON factory: walks its root's own files, as a matched one does.
    ImageSequenceStructure() : LeafStructure(QDir(), 0) {}

    Description description() const override;
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    QVariant toJson() const override;
    bool fromJson(const QVariant &json) override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("ImageSequenceStructure"); }
    Util::FileType fileType() const { return m_fileType; }

    //! The folder's frames in frame-number order, as the reader plays them.
    static QList<StructureLocation> frameLocations(const StructurePtr &structure, const QDir &folder,
                                                   const QString &suffix);
    //! The folder's WAV files in name order.
    static QList<StructureLocation> wavLocations(const StructurePtr &structure, const QDir &folder);

private:
    Util::FileType m_fileType;
};

class ImageSequenceDeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override
    {
        return structureFromJsonAs<ImageSequenceStructure>(json);
    }
};
