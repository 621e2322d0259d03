/*
 * Turns one sample path or file name, read as UTF-8 from the import data, into field mappings. The
 * path and file name imports cut the sample into parts, collect them in a map from match criteria
 * to sample value, and pass it to setSampleMappings, which sets the mapping's field list. They
 * return a null string, while the two container imports return a message and leave the mapping as
 * it was.
 */
#include "assetio/pathmetadatamapping.h"

#include "assetio/pathrules.h"
#include "assetio/samplefieldmappings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace Kelm {

namespace {

void setSampleMappings(MetadataMapping &mapping, const QMap<QString, QVariant> &samples)
{
    QList<MetadataFieldMapping> list = AssetIO::fieldMappingsFromSamples(samples);
    for (MetadataFieldMapping &f : list)
        f.setAllowedValuesRule(1);
    mapping.setFieldMappings(list);
}

} // namespace

QString FilePathMetadataMapping::import(const QStringList &)
{
    QString path = QString::fromUtf8(importData());
    // Cuts a leading drive or scheme so that it does not become a part: "C:/Media/x.mov" leaves
    // "Media/x.mov".
    static const QRegularExpression prefix(QStringLiteral("^[^:]*:/"));
    path.remove(prefix);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QMap<QString, QVariant> samples;
    for (int i = 0; i < parts.size(); ++i) {
        QStringList rule;
        for (int j = 0; j < parts.size(); ++j)
            rule.append(j == i ? QStringLiteral("?") : QStringLiteral("*"));
        QString key = rule.join(QLatin1Char('/'));
        if (!suffix.isEmpty())
            key += QLatin1Char('.') + suffix;
        samples.insert(key, i == parts.size() - 1 ? info.completeBaseName() : parts.at(i));
    }
    setSampleMappings(*this, samples);
    return QString();
}

QString FileNameMetadataMapping::import(const QStringList &)
{
    const QStringList parts = AssetIO::fileNameParts(QString::fromUtf8(importData()));
    QMap<QString, QVariant> samples;
    for (int i = 0; i < parts.size(); ++i)
        samples.insert(QString::number(i + 1), parts.at(i));
    setSampleMappings(*this, samples);
    return QString();
}

QString R3DMetadataMapping::import(const QStringList &)
{
    return QCoreApplication::translate("AssetIO", "R3D Import Not Implemented!");
}

QString MXFMetadataMapping::import(const QStringList &)
{
    return QCoreApplication::translate("AssetIO", "MXF Import Not Implemented!");
}

} // namespace Kelm
