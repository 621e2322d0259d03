/*
 * Holds one edit in memory, to be moved to and from JSON as a whole. Most setters hand their
 * member and a field number to setField, so that the change tracking inherited from SystemData
 * knows which field was touched. The entries stand outside that scheme: they are stored without a
 * field number, and as SystemData objects they carry change marks of their own. Each export is a
 * file name paired with its write time, and the two are set in one call.
 */
#pragma once

#include "data/assetdata.h"
#include "data/projectdata.h"
#include "data/sequenceentrydata.h"
#include "data/systemdata.h"
#include "media/framerate.h"
#include "media/timecodeperiod.h"

namespace Kelm {

//! A sequence (an edit): its asset header, name, ordered entries, rate, timecode
//! range, project, owner and the exports made from it.
class SequenceData : public SystemData, public AssetSystemData
{
public:
    // Change tracking goes by these numbers, so two fields of this class must not share one. They
    // are local to the class: NameField is 1 here but 4 in SequenceEntryData.
    enum Field { NameField = 1, OwnerField = 3, FrameRateField = 4, PeriodField = 5, ProjectIDField = 6,
                 AafField = 7, AafWriteTimeField = 8, EditField = 9, EditWriteTimeField = 10, ProxyField = 11,
                 ProxyWriteTimeField = 12, XmlField = 13, XmlWriteTimeField = 14 };

    SequenceData();

    int sequenceID() const { return m_sequenceID; }
    QString name() const { return m_name; }
    // Gives direct access to the stored list. Changes made through this reference mark nothing on
    // the sequence; an entry edited in place records the change on itself.
    QList<SequenceEntryData> &entries() { return m_entries; }
    const QList<SequenceEntryData> &entries() const { return m_entries; }
    Media::FrameRate videoFrameRate() const { return m_frameRate; }
    Media::TimecodePeriod period() const { return m_period; }
    int projectID() const { return m_projectID; }
    QString aaf() const { return m_aaf; }
    QDateTime aafWriteTime() const { return m_aafWriteTime; }
    QString edit() const { return m_edit; }
    QDateTime editWriteTime() const { return m_editWriteTime; }
    QString xml() const { return m_xml; }
    QDateTime xmlWriteTime() const { return m_xmlWriteTime; }
    QString proxyFileName() const { return m_proxyFileName; }
    QDateTime proxyWriteTime() const { return m_proxyWriteTime; }
    EntryOwner owner() const { return m_owner; }

    // The ID has no field number, so setting it does not count as a modification.
    void setSequenceID(int id) { m_sequenceID = id; }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setProjectID(int id) { setField(m_projectID, id, ProjectIDField); }
    // Replaces the whole list without marking the sequence as modified.
    void setEntries(const QList<SequenceEntryData> &entries) { m_entries = entries; }
    void setVideoFrameRate(const Media::FrameRate &rate) { setField(m_frameRate, rate, FrameRateField); }
    void setPeriod(const Media::TimecodePeriod &period) { setField(m_period, period, PeriodField); }
    void setOwner(const EntryOwner &owner) { setField(m_owner, owner, OwnerField); }
    void setAaf(const QString &name, const QDateTime &written);
    void setXml(const QString &name, const QDateTime &written);
    void setEdit(const QString &name, const QDateTime &written);
    void setProxy(const QString &name, const QDateTime &written);

    int databaseEntryID() const;
    void setDatabaseEntryID(int id);

    void clearModifiedChildren() override;
    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    // Takes the name and time members by reference together with their two field numbers, so that
    // one routine can serve the four export pairs. The name and its number, and the time and its
    // number, must belong to the same export.
    void setExport(QString &name, int nameField, QDateTime &time, int timeField, const QString &newName,
                   const QDateTime &written);

    // -1 stands for no ID yet; the project ID starts out the same way.
    int m_sequenceID = -1;
    QString m_name;
    QList<SequenceEntryData> m_entries;
    Media::FrameRate m_frameRate;
    Media::TimecodePeriod m_period;
    int m_projectID = -1;
    QString m_aaf;
    QDateTime m_aafWriteTime;
    QString m_edit;
    QDateTime m_editWriteTime;
    QString m_xml;
    QDateTime m_xmlWriteTime;
    QString m_proxyFileName;
    QDateTime m_proxyWriteTime;
    EntryOwner m_owner;
};

} // namespace Kelm
