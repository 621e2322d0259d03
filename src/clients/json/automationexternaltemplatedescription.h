#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

//! An automation template that users of client applications may trigger on chosen
//! assets: its name, id and notes, what it accepts, whether clients show it, and
//! who may trigger it.
class AutomationExternalTemplateDescription
{
public:
    virtual ~AutomationExternalTemplateDescription();

    //! "name", "id", "notes" and the properties of "trigger"; always true.
    bool fromJSON(const QVariant &json);

    bool triggersOnCaptureMarkers() const { return triggerOn.contains(QStringLiteral("capture_markers")); }
    bool triggersOnClips() const { return triggerOn.contains(QStringLiteral("clips")); }
    bool triggersOnFiles() const { return triggerOn.contains(QStringLiteral("files")); }
    bool triggersOnImages() const { return triggerOn.contains(QStringLiteral("images")); }
    bool triggersOnLogEntries() const { return triggerOn.contains(QStringLiteral("log_entries")); }
    bool triggersOnMediaSpaces() const { return triggerOn.contains(QStringLiteral("media_spaces")); }
    bool triggersOnSequences() const { return triggerOn.contains(QStringLiteral("sequences")); }

    QString name;
    QUuid identifier;
    QString notes;
    QStringList triggerOn;
    bool shownInClients = false;
    QStringList allowedUsers;
};
