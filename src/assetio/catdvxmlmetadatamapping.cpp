/*
 * Builds field mappings from a CatDV catalogue by turning each start tag that the base class's
 * reader stands on into a path step. A user field's step tests its name attribute instead of its
 * tag, and the same step also yields a default target.
 */
#include "assetio/catdvxmlmetadatamapping.h"

#include "assetio/queryliteral.h"

namespace Kelm {

CatDVXMLMetadataMapping::CatDVXMLMetadataMapping()
    : m_defaults{{"/CLIPS/CLIP/NAME", "CLIPNAME"}, {"/CLIPS/CLIP/TAPE", "TAPE"}, {"/CLIPS/CLIP/NOTES", "COMMENTS"}}
{
    setBaseFormat(AssetIO::ImportExportCatDVXML);
}

void CatDVXMLMetadataMapping::startElement()
{
    const QString name = m_reader.name().toString();
    const QString userName = m_reader.attributes().value(QStringLiteral("name")).toString();
    if (!name.startsWith(QLatin1String("USER")) || !m_reader.attributes().hasAttribute(QStringLiteral("name"))) {
        // Every end tag takes off what its start tag put on.
        m_elementPath.append(name);
        return;
    }
    const QString step = QStringLiteral("*[@name=%1]").arg(AssetIO::queryStringLiteral(userName));
    // The default goes in before the step joins the path, because the key adds the step itself to
    // the parent's path.
    m_defaults.insert(QStringLiteral("/%1/%2").arg(elementPath(), step), userName);
    m_elementPath.append(step);
}

void CatDVXMLMetadataMapping::addSample(const QString &xpath, const QVariant &value)
{
    m_samples.insert(xpath, value);
}

} // namespace Kelm
