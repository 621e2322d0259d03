#pragma once

#include "data/importexportformat.h"
#include "media/clipinfo.h"
#include "util/counter.h"

#include <QDir>
#include <QDomDocument>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QSharedPointer>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class Structure;
class StructureAsset;
class StructureLocation;

using StructurePtr = QExplicitlySharedDataPointer<Structure>;
using StructureAssetPtr = QSharedPointer<StructureAsset>;

//! The recognised layout of one card or folder: walks the card's files, tells
//! which clip each file belongs to, describes the card, answers questions about
//! a clip's sidecar files, joins with the cards of a spanned set and writes and
//! reads a JSON form of itself.
class Structure : public QSharedData, public Counter<Structure>
{
public:
    static constexpr const char *counterName = "structure";

    struct Description
    {
        QString format;
        QString model;
        QString serial;
        QString disc;
        qint32 cardNumber = 1;
        qint32 cardCount = 1;
        bool partialSearch = false;
    };

    class Validator
    {
    public:
        virtual ~Validator();
        virtual bool validate() = 0;
    };

    using ImportFormat = std::optional<AssetIO::ImportExportFormat>;

    explicit Structure(const QDir &root);
    Structure();
    Structure(const Structure &) = delete;
    Structure &operator=(const Structure &) = delete;
    virtual ~Structure();

    virtual bool isValid() const;
    virtual bool isUnknown() const;
    virtual Description description() const = 0;
    virtual Media::ClipInfo readClipMetaData(const QString &clipName) const;
    virtual QString userClipName(const QString &clipName) const;
    virtual QString proxyFile(const QString &clipName) const;
    virtual QVariant metaDataValue(const QString &clipName, const QString &query, int type) const;
    virtual QString metaDataFile(const QString &clipName) const;
    virtual ImportFormat metaDataImportFormat() const;
    virtual void beginLocations() = 0;
    virtual bool hasMoreLocations() const = 0;
    virtual StructureLocation nextLocation() = 0;
    virtual void setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                              const QStringList &directoryBlackList);
    virtual StructureAssetPtr assetForLocation(const StructureLocation &location) const = 0;
    virtual StructurePtr merge(const StructurePtr &other);
    virtual QList<StructurePtr> leafStructures() const;
    virtual QVariant toJson() const;
    virtual bool fromJson(const QVariant &json);
    virtual QString typeName() const;
    //! The validator checks through a plain back pointer: the structure owns it,
    //! so a counted reference would keep the structure alive for ever.
    virtual Validator *createValidator() const;

    QDir rootDirectory() const { return m_root; }
    bool validate();
    static QList<StructureAssetPtr> assets(const StructurePtr &structure);
    static StructurePtr removeLeaves(const StructurePtr &structure, const StructurePtr &other);
    static QList<StructurePtr> mergeAll(const StructurePtr &first, const QList<StructurePtr> &rest);
    //! True when path is root or lies below it, whole path components compared.
    static bool liesInside(const QString &path, const QString &root);
    //! Enters the steps below folder in turn ("a/b" is one step) while the
    //! folder reached, links resolved, stays inside root (resolved too); false,
    //! with folder left where it was, at the first step that is missing or
    //! leads out of the card. A card copied with its links may hold one to a
    //! sibling card or to "/": its folders are not the card's.
    static bool enterInside(QDir &folder, const QStringList &steps, const QDir &root);

protected:
    void setRoot(const QDir &root) { m_root = root; }
    //! The clip's sidecar document from metaDataFile, null when there is none
    //! (with "<card> - no meta data file for" when no file is named).
    QDomDocument sidecarDocument(const QString &clipName, const char *card) const;
    //! Format only; the other fields at their defaults.
    static Description simpleDescription(const QString &format);

private:
    QDir m_root;
    std::unique_ptr<Validator> m_validator;
    bool m_validatorMade = false;
};

//! Checks that the first clip file the structure walked is still there.
class ClipValidator : public Structure::Validator
{
public:
    explicit ClipValidator(Structure *structure);
    bool validate() override;
    QString firstClipFile() const;

private:
    Structure *m_structure;
    QString m_clip;
};
