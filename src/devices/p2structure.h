#pragma once

#include "devices/devicetype.h"
#include "devices/leafstructure.h"
#include "devices/simplevideofolder.h"
#include "util/filetype.h"

#include <QDateTime>
#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QSet>

//! A P2 card: per clip an OP-Atom video file, one audio file per channel and a
//! clip XML that links the clips of one recording.
class P2Structure : public LeafStructure, public SimpleVideoFolder
{
public:
    //! One clip on a card: its name, the card's root ending in "/" and the
    //! structure that was asked.
    struct Clip
    {
        Clip() = default;
        Clip(const QString &name, const QString &rootPath, const StructurePtr &structure);
        bool isValid() const { return !name.isEmpty() && !rootPath.isEmpty() && structure; }

        QString name;
        QString rootPath;
        StructurePtr structure;
    };

    //! Most audio channels a clip can have: channel numbers have two digits.
    static constexpr int MaxChannels = 100;

    explicit P2Structure(const QDir &root);
    P2Structure();
    ~P2Structure() override;

    bool isValid() const override;
    Description description() const override;
    Media::ClipInfo readClipMetaData(const QString &clipName) const override;
    QString userClipName(const QString &clipName) const override;
    QString proxyFile(const QString &clipName) const override;
    QString metaDataFile(const QString &clipName) const override;
    ImportFormat metaDataImportFormat() const override { return AssetIO::ImportExportP2Device; }
    StructureAssetPtr assetForLocation(const StructureLocation &location) const override;
    StructurePtr merge(const StructurePtr &other) override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("P2Structure"); }
    QDir videoFolder() const override;
    QStringList videoFileFilters() const override { return {QStringLiteral("*.MXF")}; }

    virtual Clip clipForLocation(const StructureLocation &location) const;
    virtual Clip getClip(const QString &clipName, const QString &globalClipId) const;
    virtual QDomDocument clipXml(const Clip &clip) const;
    virtual QSet<QString> getInternalClipIds() const;
    virtual QSet<QString> getExternalClipIds() const;
    virtual Util::FileType fileType() const { return Util::FileType::mxfOpAtom(); }

    StructureAssetPtr clipAsset(const Clip &clip, int audioChannelCount) const;
    //! The audio files of the clip's channels that exist, in channel order.
    QStringList audioFiles(const QString &videoPath) const;
    //! The audio file of one channel, or empty when the card lacks it.
    QString audioFile(const QString &videoPath, int channel) const;
    //! Empty when the format is no plain image suffix.
    QString iconFile(const QString &videoPath, const QString &format) const;
    Clip relatedClip(const Clip &clip, const QString &relation) const;
    //! The direct "Audio" children of ClipContent's EssenceList, at most MaxChannels.
    static int audioChannelCount(const QDomDocument &clipXml);

protected:
    void getClipIds() const;
    //! The clip's sibling folder of the video folder, climbing VIDEO and CONTENTS.
    static bool siblingFolder(const QString &videoPath, const QString &sibling, QDir *folder);

private:
    struct CachedXml
    {
        QDomDocument document;
        QDateTime modified;
        qint64 size = -1;
    };

    mutable QHash<QString, CachedXml> m_clipXmlCache;
    mutable QSet<QString> m_internalClipIds;
    mutable QSet<QString> m_externalClipIds;
    mutable QMap<QString, QString> m_clipFiles;
};

class P2DeviceType : public DeviceType
{
public:
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override;
};
