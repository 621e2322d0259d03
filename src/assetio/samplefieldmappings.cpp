/*
 * Moves sample values between variants and the text kept in a field mapping. Single values are
 * written as text with the mapping's value format, optionally checked against its type, and
 * converted back by sampleVariant on reading.
 */
#include "assetio/samplefieldmappings.h"

#include "assetio/samplevalues.h"

namespace AssetIO {

void setSampleValue(Kelm::MetadataFieldMapping &f, const QString &text, bool checkType)
{
    // An equal text still goes on when the field holds several samples, since the single text is
    // then a change.
    if (text == f.sampleValue() && !f.hasMultipleSamples())
        return;
    // Type 0 means no type, so nothing is checked; a text that fails the check leaves the earlier
    // sample in place without notice.
    if (checkType && f.type() != 0 && !convertSampleText(text, f.type(), f.valueFormat()).isValid())
        return;
    f.storeSampleValue(text);
}

void setSampleVariant(Kelm::MetadataFieldMapping &f, const QVariant &value, bool checkType)
{
    const int type = value.userType();
    // Lists bypass the type check, even when checkType is set.
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        f.storeSampleValues(value.toStringList());
        return;
    }
    setSampleValue(f, sampleVariantToString(value, f.valueFormat()), checkType);
}

QVariant sampleVariant(const Kelm::MetadataFieldMapping &f)
{
    if (f.hasMultipleSamples())
        return f.sampleValues();
    return convertSampleText(f.sampleValue(), f.type(), f.valueFormat());
}

QList<Kelm::MetadataFieldMapping> fieldMappingsFromSamples(const QMap<QString, QVariant> &samples)
{
    QList<Kelm::MetadataFieldMapping> list;
    int index = 1;
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        Kelm::MetadataFieldMapping f;
        f.setMatchCriteria(it.key());
        setSampleVariant(f, it.value(), true);
        f.setDisplayIndex(index++);
        list.append(f);
    }
    return list;
}

} // namespace AssetIO
