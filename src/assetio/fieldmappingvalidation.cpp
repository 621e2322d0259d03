/*
 * Checks metadata field mappings before an import and attaches errors and warnings to the column
 * of the mapping they concern. Each mapping is judged by its sample value, its target fields, its
 * match rule and its overwrite behaviour. The context carries the names of the fields already
 * taken from one call to the next, so all mappings of a set need the same context, starting with
 * no used fields.
 */
#include "assetio/fieldmappingvalidation.h"

#include "assetio/metadataxmlreader.h"
#include "assetio/samplevalues.h"
#include "data/searchfield.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QXmlQuery>

namespace AssetIO {

namespace {

using Mapping = Kelm::MetadataFieldMapping;

QString tr(const char *text) { return QCoreApplication::translate("AssetIO", text); }

bool isDateOrTime(int type)
{
    return type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
}

bool convertsTo(const QString &sample, int type)
{
    QVariant value(sample);
    return value.convert(type);
}

} // namespace

// A file path rule needs exactly one '?': "media/?/clip" passes, "media/clip" and "?/?" do not.
// For XML formats the rule must compile as XPath. Rules of other formats, and empty ones, are not
// checked.
void validateMatchCriteria(Mapping &f, const FieldMappingContext &context)
{
    const QString criteria = f.matchCriteria();
    if (criteria.isEmpty())
        return;
    if (context.baseFormat == ImportExportFilePath) {
        const int selectors = criteria.count(QLatin1Char('?'));
        if (selectors == 0)
            f.setFieldInfo(Mapping::MatchCriteriaField, Mapping::Error, tr("Path must contain a single selector ('?')"));
        else if (selectors > 1)
            f.setFieldInfo(Mapping::MatchCriteriaField, Mapping::Error,
                           tr("Path contains more than one selector ('?')"));
        return;
    }
    if (importExportFormatSuffix(context.baseFormat) != QLatin1String("xml"))
        return;
    // The rule is only compiled here, never run on real metadata. The small document gives it a
    // focus, and the made-up URI stands in for namespaces that are not known at this point.
    QBuffer dummy;
    dummy.setData("<dummy></dummy>");
    dummy.open(QIODevice::ReadOnly);
    const QSharedPointer<QXmlQuery> query = MetadataXMLReader::confinedQuery();
    query->setFocus(&dummy);
    // The prefixes are found as the reader finds them: a rule's string
    // literal may hold colons, and only a name before one is a prefix.
    query->setQuery(MetadataXMLReader::declaringEveryPrefix(criteria, QStringLiteral("dummyURI")));
    if (!query->isValid())
        f.setFieldInfo(Mapping::MatchCriteriaField, Mapping::Error, tr("Match rule is not a valid XPath expression."));
}

// Old findings are cleared first, so a mapping can be checked again after an edit. That needs a
// fresh set of used fields, or the mapping would find its own target already in use.
void validateFieldMapping(Mapping &f, FieldMappingContext &context)
{
    f.clearFieldInfo();
    const int type = f.type();
    const QString sample = f.sampleValue();
    const int sampleType = sampleTextType(sample, f.valueFormat());
    if (type == QMetaType::QString && sampleType != QMetaType::QString)
        f.setFieldInfo(Mapping::TypeField, Mapping::Warning,
                       tr("Field has non-string value but is mapped to a string KELM Field"));
    // The text is compared in its translated form, so it only matches a sample made with the same
    // translation.
    if (sample == tr("[Ambiguous]"))
        f.setFieldInfo(Mapping::SampleValueField, Mapping::Warning,
                       tr("Field has more than one sample value. Remove field or modify match rule to distinguish "
                          "values."));
    if (isDateOrTime(type)) {
        if (f.valueFormat().isEmpty())
            f.setFieldInfo(Mapping::ValueFormatField, Mapping::Error, tr("Please enter a date/time format for this field."));
        else if (!sample.isEmpty() && sampleType != type)
            f.setFieldInfo(Mapping::ValueFormatField, Mapping::Error,
                           tr("Unable to convert the sample value to a date/time.\nPlease enter a correct date/time "
                              "format."));
    }
    // Dates and times are left out because the format check above has already judged their sample.
    // An empty sample proves nothing and is not tried.
    const bool checkConversion = !sample.isEmpty() && type != QMetaType::UnknownType && !isDateOrTime(type);
    const bool noTarget = f.fixedField() == Search::NO_FIELD && f.customField().isEmpty();
    if (f.fixedField() != Search::NO_FIELD) {
        const QString code = Search::fieldsString(f.fixedField());
        // Only the second mapping of a field gets the warning, since the code is entered after the
        // test.
        if (context.usedFields.contains(code))
            f.setFieldInfo(Mapping::FixedFieldField, Mapping::Warning, tr("Field already in use"));
        if (checkConversion && !convertsTo(sample, type))
            f.setFieldInfo(Mapping::FixedFieldField, Mapping::Error,
                           tr("Sample value is not compatible with the KELM Field. Please select another field."));
        context.usedFields.insert(code);
    } else if (noTarget) {
        // Having no target is one condition shown in two columns: here and again in the custom
        // field column. Choosing either kind of field removes both warnings.
        f.setFieldInfo(Mapping::FixedFieldField, Mapping::Warning, tr("No field selected"));
    }
    if (!f.customField().isEmpty()) {
        if (!context.customFieldNames.contains(f.customField())) {
            // An unknown name is not entered as used, so a second mapping with the same wrong name
            // gets this error too and not a warning about reuse.
            f.setFieldInfo(Mapping::CustomFieldField, Mapping::Error, tr("No custom field with this name"));
        } else {
            if (context.usedFields.contains(f.customField()))
                f.setFieldInfo(Mapping::CustomFieldField, Mapping::Warning, tr("Field already in use"));
            if (checkConversion && !convertsTo(sample, type))
                f.setFieldInfo(Mapping::CustomFieldField, Mapping::Error,
                               tr("Sample value is not compatible with the Custom Field. Please select another "
                                  "field."));
            context.usedFields.insert(f.customField());
        }
    } else if (noTarget) {
        f.setFieldInfo(Mapping::CustomFieldField, Mapping::Warning, tr("No field selected"));
    }
    validateMatchCriteria(f, context);
    // As the messages show, behaviour 0 is append and 2 is ignore. Append joins texts, so any type
    // but string is an error, while ignore on a number or boolean is only a warning.
    if (f.overwriteBehaviour() == 0 && type != QMetaType::QString)
        f.setFieldInfo(Mapping::OverwriteBehaviourField, Mapping::Error,
                       tr("Append behavior is only valid for string type fields"));
    if (f.overwriteBehaviour() == 2
        && (type == QMetaType::Bool || type == QMetaType::Int || type == QMetaType::Double))
        f.setFieldInfo(Mapping::OverwriteBehaviourField, Mapping::Warning,
                       tr("Using ignore on 'Numeric/Boolean' field causes it to always be '0/false'"));
    // A clip name is text and so passes the type test above, which is why appending to it is
    // warned about separately.
    if (f.fixedField() == Search::CLIPNAME && f.overwriteBehaviour() == 0) {
        qDebug() << "validateOverwriteBehaviour append for clipname";
        f.setFieldInfo(Mapping::OverwriteBehaviourField, Mapping::Warning,
                       tr("Using append on 'Clipname' field will grow name and may cause scan errors"));
    }
}

} // namespace AssetIO
