#pragma once

#include "data/metadatamapping.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamReader>

namespace Kelm {

//! A mapping built from a sample XML file: every place of the file becomes
//! an XPath with the value found there, and each XPath a field mapping.
class XMLMetadataMapping : public MetadataMapping
{
public:
    XMLMetadataMapping() { setBaseFormat(AssetIO::ImportExportXML); }

    QString import(const QStringList &customFieldNames) override;

protected:
    virtual void startElement();
    virtual void endElement();
    virtual void characters();
    virtual QString errorString() const;
    virtual void addSample(const QString &xpath, const QVariant &value);

    //! The open elements joined by "/", outermost first.
    QString elementPath() const { return m_elementPath.join(QLatin1Char('/')); }

    QXmlStreamReader m_reader;
    QStringList m_elementPath;
    QMap<QString, QVariant> m_samples;
};

//! The kinds that read their samples as any XML file does, with or without
//! default targets of their own.
class FCPXMLMetadataMapping : public XMLMetadataMapping
{
public:
    FCPXMLMetadataMapping() { setBaseFormat(AssetIO::ImportExportFCPXML); }
    QMap<QString, QString> defaultFieldMappings() const override;
};

class EVSXMLMetadataMapping : public XMLMetadataMapping
{
public:
    EVSXMLMetadataMapping() { setBaseFormat(AssetIO::ImportExportEVSXML); }
    QMap<QString, QString> defaultFieldMappings() const override;
};

//! The kinds that read their samples as any XML file does and have no default
//! targets: Sports Code, Dixon Sports and the four camera-card formats. They
//! differ in their base format alone.
template <AssetIO::ImportExportFormat Format>
class PlainXMLMetadataMapping : public XMLMetadataMapping
{
public:
    PlainXMLMetadataMapping() { setBaseFormat(Format); }
};

using SportsCodeXMLMetadataMapping = PlainXMLMetadataMapping<AssetIO::ImportExportSportsCodeXML>;
using DixonSportsXMLMetadataMapping = PlainXMLMetadataMapping<AssetIO::ImportExportDixonSportsXML>;
using P2DeviceMetadataMapping = PlainXMLMetadataMapping<AssetIO::ImportExportP2Device>;
using CanonXFDeviceMetadataMapping = PlainXMLMetadataMapping<AssetIO::ImportExportCanonXFDevice>;
using XDCAMDeviceMetadataMapping = PlainXMLMetadataMapping<AssetIO::ImportExportXDCAMDevice>;
using ARRIDeviceMetadataMapping = PlainXMLMetadataMapping<AssetIO::ImportExportARRIDevice>;

} // namespace Kelm
