#include "data/sequencedata.h"

#include "data/recordlist_p.h"
#include "data/resourcelocation.h"

namespace Kelm {

namespace {

const QString kSequenceID = QStringLiteral("sequence_id");
const QString kName = QStringLiteral("name");
const QString kEntries = QStringLiteral("entries");
const QString kFrameRate = QStringLiteral("video_frame_rate");
const QString kProjectID = QStringLiteral("project_id");
const QString kStart = QStringLiteral("start_timecode");
const QString kEnd = QStringLiteral("end_timecode");
const QString kOwner = QStringLiteral("owner");
const QString kProxyFileName = QStringLiteral("proxy_filename");

// The exports made from a sequence: a file name and the time it was written.
struct ExportKeys {
    const char *nameKey;
    QString SequenceData::*name;
    int nameField;
    const char *timeKey;
    QDateTime SequenceData::*time;
    int timeField;
};

} // namespace

SequenceData::SequenceData()
{
    m_asset.setAssetType(AssetData::Sequence);
}

void SequenceData::setExport(QString &name, int nameField, QDateTime &time, int timeField, const QString &newName,
                             const QDateTime &written)
{
    setField(name, newName, nameField);
    setField(time, written, timeField);
}

void SequenceData::setAaf(const QString &name, const QDateTime &written)
{
    setExport(m_aaf, AafField, m_aafWriteTime, AafWriteTimeField, name, written);
}

void SequenceData::setXml(const QString &name, const QDateTime &written)
{
    setExport(m_xml, XmlField, m_xmlWriteTime, XmlWriteTimeField, name, written);
}

void SequenceData::setEdit(const QString &name, const QDateTime &written)
{
    setExport(m_edit, EditField, m_editWriteTime, EditWriteTimeField, name, written);
}

void SequenceData::setProxy(const QString &name, const QDateTime &written)
{
    setExport(m_proxyFileName, ProxyField, m_proxyWriteTime, ProxyWriteTimeField, name, written);
}

int SequenceData::databaseEntryID() const
{
    qWarning() << "SequenceData::databaseEntryID() is deprecated. prefer sequenceID";
    return m_sequenceID;
}

void SequenceData::setDatabaseEntryID(int id)
{
    qWarning() << "SequenceData::setDatabaseEntryID() is deprecated. prefer setSequenceID";
    m_sequenceID = id;
}

void SequenceData::clearModifiedChildren()
{
    m_asset.clearModified();
    for (SequenceEntryData &entry : m_entries)
        entry.clearModified();
}

QVariant SequenceData::toJSON(int flags) const
{
    const bool full = !(flags & ModifiedOnly);
    auto wanted = [&](bool condition, int field) { return condition && (full || isFieldModified(field)); };
    QVariantMap json;
    addAssetToJSON(json, flags & ModifiedOnly);
    if (m_sequenceID != -1)
        json.insert(kSequenceID, m_sequenceID);
    if (writes(flags, NameField))
        json.insert(kName, m_name);
    if (!m_entries.isEmpty())
        json.insert(kEntries, recordsToJSON(m_entries, 0));
    if (wanted(!m_frameRate.isNull(), FrameRateField))
        json.insert(kFrameRate, m_frameRate.toRationalString());
    if (writes(flags, ProjectIDField))
        json.insert(kProjectID, m_projectID);
    const ExportKeys exports[] = {
        {"aaf", &SequenceData::m_aaf, AafField, "aaf_write_time", &SequenceData::m_aafWriteTime, AafWriteTimeField},
        {"xml", &SequenceData::m_xml, XmlField, "xml_write_time", &SequenceData::m_xmlWriteTime, XmlWriteTimeField},
        {"dravex_edit", &SequenceData::m_edit, EditField, "dravex_editwrite_time", &SequenceData::m_editWriteTime,
         EditWriteTimeField},
    };
    for (const ExportKeys &e : exports) {
        if (wanted(!(this->*e.name).isEmpty(), e.nameField))
            json.insert(QLatin1String(e.nameKey), this->*e.name);
        if (wanted((this->*e.time).isValid(), e.timeField))
            json.insert(QLatin1String(e.timeKey), dateTimeToJSON(this->*e.time));
    }
    if (writes(flags, ProxyField)) {
        json.insert(kProxyFileName, m_proxyFileName);
        if (!m_proxyFileName.isEmpty())
            json.insert(QStringLiteral("proxy_path"), ResourceLocation::pathFor(ResourceLocation::Proxy, m_proxyFileName));
    }
    if (wanted(m_proxyWriteTime.isValid(), ProxyWriteTimeField))
        json.insert(QStringLiteral("proxy_write_time"), dateTimeToJSON(m_proxyWriteTime));
    if (wanted(m_period.isValid(), PeriodField)) {
        json.insert(kStart, timecodeToVariant(m_period.start()));
        json.insert(kEnd, timecodeToVariant(m_period.end()));
    }
    if (wanted(m_owner.isValid(), OwnerField))
        json.insert(kOwner, m_owner.toJSON());
    return json;
}

bool SequenceData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "SequenceData"))
        return false;
    assetFromJSON(json);
    if (json.contains(kSequenceID))
        m_sequenceID = intFromJSON(json, kSequenceID);
    readField(json, kName, m_name, NameField);
    // A body carries the whole list: reading it again must not add the entries twice.
    if (json.contains(kEntries))
        m_entries = recordsFromJSON<SequenceEntryData>(json.value(kEntries));

    m_frameRate = Media::FrameRate();
    if (json.contains(kFrameRate)) {
        m_frameRate = Media::FrameRate::fromRationalString(json.value(kFrameRate).toString());
        markModified(FrameRateField);
    }
    m_projectID = -1;
    if (json.contains(kProjectID)) {
        m_projectID = intFromJSON(json, kProjectID);
        markModified(ProjectIDField);
    }
    const ExportKeys exports[] = {
        {"aaf", &SequenceData::m_aaf, AafField, "aaf_write_time", &SequenceData::m_aafWriteTime, AafWriteTimeField},
        {"xml", &SequenceData::m_xml, XmlField, "xml_write_time", &SequenceData::m_xmlWriteTime, XmlWriteTimeField},
        {"dravex_edit", &SequenceData::m_edit, EditField, "dravex_editwrite_time", &SequenceData::m_editWriteTime,
         EditWriteTimeField},
        {"proxy_filename", &SequenceData::m_proxyFileName, ProxyField, "proxy_write_time",
         &SequenceData::m_proxyWriteTime, ProxyWriteTimeField},
    };
    for (const ExportKeys &e : exports) {
        (this->*e.name).clear();
        readField(json, QLatin1String(e.nameKey), this->*e.name, e.nameField);
        (this->*e.time) = QDateTime();
        if (readDateTime(json, QLatin1String(e.timeKey), this->*e.time))
            markModified(e.timeField);
    }

    m_period = Media::TimecodePeriod();
    if (json.contains(kStart)) {
        Media::Timecode start, end;
        if (readTimecode(json, kStart, start)) {
            readTimecode(json, kEnd, end);
            m_period = Media::TimecodePeriod(start, end);
            markModified(PeriodField);
        }
    }
    m_owner = EntryOwner();
    if (json.contains(kOwner)) {
        m_owner.fromJSON(json.value(kOwner));
        markModified(OwnerField);
    }
    return true;
}

} // namespace Kelm
