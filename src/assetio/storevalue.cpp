/*
 * Stores one mapped text or list into an ImportAsset. storeValue() reads the present value through
 * currentValue(), lets the overwrite behaviour decide whether to go on, shapes the text with
 * formatValue() and writes it to the field the mapping targets. storeMultiValue() does the same
 * for a list, without the shaping. mergeUnmappedFields() runs on a second ImportAsset and sends
 * its uncovered fields through copyField(), which ends in the same two store functions. An
 * ImportAsset carries custom values and the comment twice, in its asset and in its clip's asset,
 * and both copies have to be written together.
 */
#include "assetio/storevalue.h"

#include "assetio/samplevalues.h"
#include "data/searchfield.h"
#include "util/secretmask.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace {

// The numbers are compared directly with overwriteBehaviour() of a field mapping, so they cannot
// be renumbered here alone.
enum Behaviour { Append = 0, Overwrite = 1, Keep = 2 };

QString fieldName(const Kelm::MetadataFieldMapping &f)
{
    return f.fixedField() == Search::NO_FIELD ? f.customField() : Search::fieldAsUserName(f.fixedField());
}

// Decides two things: whether the value format is a text pattern for formatValue(), and whether a
// strict append is possible.
bool isText(const Kelm::MetadataFieldMapping &f) { return f.type() == QMetaType::QString; }

// Both copies are written because they are read in different places: currentValue() looks in
// target.asset, while mergeUnmappedFields() takes the custom names from the clip's asset.
void setCustom(AssetIO::ImportAsset &target, const QString &name, const QVariant &value)
{
    target.asset.setCustomValue(name, value);
    target.clip.asset().setCustomValue(name, value);
}

} // namespace

namespace AssetIO {

// With the format "[, ]Cam ?", the value "B" and the current text "A", the separator is ", ", the
// rest of the format gives "Cam B", and append returns "A, Cam B". Overwrite returns "Cam B"
// alone.
QString formatValue(const QString &value, const Kelm::MetadataFieldMapping &f, const QString &current)
{
    // For other types the value format is not a text pattern: convertSampleText() gets it later to
    // parse the value, so the text has to arrive there unchanged.
    if (!isText(f))
        return value;
    QString format = f.valueFormat();
    QString separator;
    const int open = format.indexOf(QLatin1Char('['));
    const int close = format.indexOf(QLatin1Char(']'));
    if (open >= 0 && close > open)
        separator = format.mid(open + 1, close - open - 1);
    if (close >= 0)
        format = format.mid(close + 1);
    // The added mark puts the value at the end: "Reel " with the value "7" becomes "Reel 7".
    if (!format.contains(QLatin1Char('?')))
        format.append(QLatin1Char('?'));
    // Splitting at the escaped marks first leaves only placeholders in the parts, and a "?" inside
    // the value itself is not replaced again. The empty parts matter: "?\?" with "Who" splits into
    // "?" and an empty part, and joining them gives "Who?"; without the empty part the literal
    // mark would be lost.
    QStringList parts = format.split(QLatin1String("\\?"), Qt::KeepEmptyParts);
    for (QString &part : parts)
        part.replace(QLatin1Char('?'), value);
    const QString formatted = parts.join(QLatin1Char('?'));
    // An empty current text gets no separator, so the first value appended does not start with
    // one.
    if (f.overwriteBehaviour() == Append && !current.isEmpty())
        return current + separator + formatted;
    return formatted;
}

// The custom value and the comment are read from asset.asset, the other fields from the clip. A
// field missing from the switch has no current value, so keep can never hold back a new value for
// it.
QVariant currentValue(const ImportAsset &asset, const Kelm::MetadataFieldMapping &f)
{
    switch (f.fixedField()) {
    case Search::NO_FIELD:
        return f.customField().isEmpty() ? QVariant() : asset.asset.customValue(f.customField());
    case Search::CLIPNAME:
        return asset.clip.metadata().clipName();
    case Search::SCENE:
        return asset.clip.metadata().scene();
    case Search::TAKE:
        return asset.clip.metadata().take();
    case Search::CAPTURED:
        return asset.clip.metadata().captured();
    case Search::PROJECT:
        return asset.clip.capture().project();
    case Search::TAPE:
        return asset.clip.capture().tape();
    case Search::COMMENTS:
        return asset.asset.comment();
    default:
        return QVariant();
    }
}

bool storeValue(const Kelm::MetadataFieldMapping &f, const QString &input, ImportAsset &target, bool strict)
{
    qDebug() << "storeValue() field:" << f.matchCriteria()
             << "value:" << Util::maskedExcerpt(input, f.matchCriteria());
    // Overwrite needs no current value, so it is not even read; keep and append both work on its
    // text form.
    const QVariant current = f.overwriteBehaviour() == Overwrite ? QVariant() : currentValue(target, f);
    const QString currentText = current.isValid() ? sampleVariantToString(current, f.valueFormat()) : QString();
    // A current value whose text is empty counts as none, so keep still fills a field that exists
    // but is blank.
    if (f.overwriteBehaviour() == Keep && !currentText.isEmpty()) {
        qDebug() << "storeValue ignoring value" << Util::maskedExcerpt(input, f.matchCriteria())
                 << "Current value:" << Util::maskedExcerpt(currentText, f.matchCriteria());
        target.messages.append(QCoreApplication::translate("AssetIO",
                                                           "Ignoring new value %1 for field %2.\nIf this value is "
                                                           "required then change 'Overwrite Behavior' in the Metadata "
                                                           "Mapping")
                                   .arg(Util::maskedExcerpt(input, f.matchCriteria()), fieldName(f)));
        return true;
    }
    // When not strict, the append goes on and acts as a replacement, because formatValue() returns
    // text for other types as it came: a number 3 with the input "5" ends as 5, not "35".
    if (f.overwriteBehaviour() == Append && strict && !isText(f)) {
        qDebug() << "AssetIO::storeValue - append for non string type field mapping" << f.matchCriteria();
        return false;
    }
    const QString value = formatValue(input, f, currentText);
    switch (f.fixedField()) {
    case Search::NO_FIELD: {
        if (f.customField().isEmpty())
            return false;
        // The conversion comes before any write, so a text that does not fit the mapping's type
        // leaves both copies as they were.
        const QVariant typed = convertSampleText(value, f.type(), f.valueFormat());
        if (!typed.isValid())
            return false;
        setCustom(target, f.customField(), typed);
        qDebug() << "storeValue - stored value" << Util::maskedExcerpt(typed.toString(), f.matchCriteria()) << " in "
                 << f.customField();
        return true;
    }
    case Search::CLIPNAME:
        target.clip.metadata().setClipName(value);
        return true;
    case Search::PROJECT:
        target.clip.capture().setProject(value);
        return true;
    case Search::SCENE:
        target.clip.metadata().setScene(value);
        return true;
    case Search::TAKE:
        target.clip.metadata().setTake(value);
        return true;
    case Search::TAPE:
        target.clip.capture().setTape(value);
        return true;
    case Search::COMMENTS:
        target.asset.setComment(value);
        target.clip.asset().setComment(value);
        return true;
    case Search::CAPTURED: {
        // The target is a date and time whatever type the mapping has; only its value format
        // steers the parsing.
        const QDateTime when = convertSampleText(value, QMetaType::QDateTime, f.valueFormat()).toDateTime();
        if (!when.isValid())
            return false;
        target.clip.metadata().setCaptured(when);
        return true;
    }
    case Search::CLIP_START_TIME:
    case Search::CLIP_END_TIME: {
        Media::FrameRate rate = target.clip.timecodeStart().frameRate();
        // A timecode text needs a rate to be read. At this fallback of 100 frames per second the
        // last field counts hundredths: "00:00:01:50" is one and a half seconds.
        if (!rate.isValid())
            rate = Media::FrameRate(100, 1, false);
        const Media::Timecode time = Media::Timecode::parse(value, rate);
        if (!time.isValid())
            return false;
        if (f.fixedField() == Search::CLIP_START_TIME)
            target.clip.metadata().setTimecodeIn(time);
        else
            target.clip.metadata().setTimecodeOut(time);
        return true;
    }
    default:
        return false;
    }
}

bool storeMultiValue(const Kelm::MetadataFieldMapping &f, const QStringList &values, ImportAsset &target, bool strict)
{
    qDebug() << "storeMultiValue() field:" << f.matchCriteria() << values.size() << "values, the first:"
             << Util::maskedExcerpt(values.value(0), f.matchCriteria());
    // This test comes before the one for fixed fields, so a filled fixed field under keep reports
    // true with a message, while an empty one is refused further down.
    if (f.overwriteBehaviour() == Keep) {
        const QVariant current = currentValue(target, f);
        // Lists are judged by their entries and not by their text form; an empty list counts as no
        // value and gets replaced.
        const bool isList = current.userType() == QMetaType::QStringList || current.userType() == QMetaType::QVariantList;
        const bool hasValue = isList ? !current.toList().isEmpty()
                                     : !current.isNull() && !sampleVariantToString(current, f.valueFormat()).isEmpty();
        if (hasValue) {
            qDebug() << "storeMultiValue ignoring" << values.size() << "values for" << f.matchCriteria();
            target.messages.append(QCoreApplication::translate("AssetIO",
                                                               "Ignoring new values %1 for field %2.\nIf this value is "
                                                               "required then change 'Overwrite Behavior' in the "
                                                               "Metadata Mapping")
                                       .arg(Util::maskedExcerpt(values.join(QLatin1Char(',')), f.matchCriteria()),
                                            fieldName(f)));
            return true;
        }
    }
    if (f.overwriteBehaviour() == Append && strict && !isText(f)) {
        qDebug() << "AssetIO::storeMultiValue - append for non string type field mapping" << f.matchCriteria();
        return false;
    }
    if (f.fixedField() != Search::NO_FIELD) {
        qDebug() << "AssetIO::storeMultiValue - aonly supported for custom fields" << f.matchCriteria();
        return false;
    }
    if (f.customField().isEmpty())
        return false;
    // The strings go in as they are: neither the mapping's type nor its value format is applied to
    // them.
    setCustom(target, f.customField(), values);
    return true;
}

// Builds a throwaway mapping for the one field, so that reading from the source and writing to the
// target follow the same rules as a mapped value.
void copyField(ImportAsset &target, const ImportAsset &source, int fixedField, const QString &customName)
{
    qDebug() << "copy field:" << customName;
    Kelm::MetadataFieldMapping g;
    if (fixedField == Search::NO_FIELD)
        g.setCustomField(customName);
    else
        g.setFixedField(fixedField);
    // With keep or append the target's earlier value would survive or be joined with the copied
    // one.
    g.setOverwriteBehaviour(Overwrite);
    const QVariant value = currentValue(source, g);
    if (!value.isValid())
        return;
    // A string list must not pass through the text form below, which would store it as one value.
    if (value.userType() == QMetaType::QStringList) {
        storeMultiValue(g, value.toStringList(), target, true);
        return;
    }
    const QString text = sampleVariantToString(value, g.valueFormat());
    // An empty text in the source does not clear what the target already has.
    if (!text.isEmpty())
        storeValue(g, text, target, true);
}

void mergeUnmappedFields(ImportAsset &target, const ImportAsset &source, const Kelm::MetadataMapping &mapping)
{
    const QList<Kelm::MetadataFieldMapping> fieldMappings = mapping.fieldMappings();
    if (mapping.isBuiltIn()) {
        // A field counts as covered as soon as a mapping names it, even when that mapping stored
        // nothing; the source's value is then not used as a substitute.
        const auto mapsFixed = [&](int field) {
            return std::any_of(fieldMappings.cbegin(), fieldMappings.cend(),
                               [field](const Kelm::MetadataFieldMapping &f) { return f.fixedField() == field; });
        };
        const auto mapsCustom = [&](const QString &name) {
            return std::any_of(fieldMappings.cbegin(), fieldMappings.cend(),
                               [&name](const Kelm::MetadataFieldMapping &f) { return f.customField() == name; });
        };
        for (const int field : {Search::CLIPNAME, Search::PROJECT, Search::TAPE, Search::SCENE, Search::TAKE,
                                Search::COMMENTS}) {
            if (!mapsFixed(field))
                copyField(target, source, field, QString());
        }
        const QVariantMap custom = source.clip.asset().custom();
        for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
            if (!mapsCustom(it.key()))
                copyField(target, source, Search::NO_FIELD, it.key());
        }
    }
    // These three are replaced and not merged, whatever kind of mapping is used: entries and
    // markers the target held before are gone, also when the source has none.
    target.logEntries = source.logEntries;
    target.markers = source.markers;
    target.name = source.name;
}

} // namespace AssetIO
