// Projects, folders and project entries of the metadata client.

#include "clients/json/metadatajsonclient_p.h"

#include "util/json.h"
#include "util/secretmask.h"

#include <QDebug>

namespace Metadata {

// The POST comes first because the upload needs the id it returns. Until that id has arrived
// nothing is written to project, so after false the caller still has its own values and marks.
bool JSONClient::createProject(Kelm::ProjectData &project)
{
    using Project = Kelm::ProjectData;
    Util::JSONClientLastError scope(this);
    const int id = postNew(QStringLiteral("/projects"), scope, Util::JSON::toJson(project.toJSON(0)));
    if (id < 1)
        return false;
    project.setProjectID(id);
    bool uploadFailed = false;
    if (!project.thumbnailImage().isNull()) {
        const QString name = setThumbnail(ProjectThumbnail, id, project.thumbnailImage());
        uploadFailed = name.isEmpty();
        if (!uploadFailed)
            project.setThumbnail(name);
    }
    project.clearModified();
    if (uploadFailed)
        project.markModified(Project::ThumbnailField);
    // getRecord can hand back a default or half-read record, so the id is compared as well as the
    // error before project is replaced.
    Util::JSONClientLastError readScope(this);
    const Project stored = getRecord<Project>(idPath("/projects/%1", id), readScope);
    // A project the service made is reported as made, read back or not, so that
    // nobody creates it a second time.
    if (!hasError() && stored.projectID() == id)
        project = stored;
    return true;
}

Kelm::ProjectData JSONClient::getProject(int id, bool countItems)
{
    Util::JSONClientLastError scope(this);
    QString path = idPath("/projects/%1", id);
    if (countItems)
        path += QStringLiteral("?countitems=true");
    return getRecord<Kelm::ProjectData>(path, scope);
}

// With an empty user and no counting the path stays /projects, without a question mark. The user
// text is free, so the query goes through encodedQuery instead of being pasted into the path.
QList<Kelm::ProjectData> JSONClient::getProjects(const QString &user, bool countItems)
{
    Util::JSONClientLastError scope(this);
    QList<QPair<QString, QString>> query;
    if (!user.isEmpty())
        query.append({ QStringLiteral("user"), user });
    if (countItems)
        query.append({ QStringLiteral("countitems"), QStringLiteral("true") });
    QString path = QStringLiteral("/projects");
    if (!query.isEmpty())
        path += QLatin1Char('?') + encodedQuery(query);
    return getRecordList<Kelm::ProjectData>(path, scope);
}

QStringList JSONClient::getProjectNames()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/projects?names=true"), scope, reply))
        return {};
    // toStringList turns a lone JSON string into a list of one, and a number or an object into an
    // empty list.
    return Util::JSON::toVariant(reply).toStringList();
}

// A failed upload does not hold back the other changed fields: they are still sent, and the result
// reports that PUT alone. The sign of a lost picture is the thumbnail mark, set again at the end.
bool JSONClient::updateProject(Kelm::ProjectData &project)
{
    using Project = Kelm::ProjectData;
    bool uploadFailed = false;
    if (project.isFieldModified(Project::ThumbnailField) && !project.thumbnailImage().isNull()) {
        const QString name = setThumbnail(ProjectThumbnail, project.projectID(), project.thumbnailImage());
        uploadFailed = name.isEmpty();
        if (!uploadFailed)
            project.setThumbnail(name);
        // The upload attached the picture; the name is not sent.
        project.unmarkModified(Project::ThumbnailField);
    }
    const bool ok = putModified(idPath("/projects/%1", project.projectID()), project);
    // Marked after the PUT, because a mark set earlier would put the thumbnail field among those
    // it sends. The next update then tries the upload again.
    if (uploadFailed)
        project.markModified(Project::ThumbnailField);
    return ok;
}

bool JSONClient::deleteProject(const Kelm::ProjectData &project, bool force)
{
    Util::JSONClientLastError scope(this);
    return doDelete(QStringLiteral("/projects/%1?force=%2").arg(project.projectID()).arg(boolText(force)), scope);
}

// The query alone separates this from deleting the project: without contents=true the DELETE would
// name the project itself.
bool JSONClient::deleteProjectContents(const Kelm::ProjectData &project)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/projects/%1?contents=true", project.projectID()), scope);
}

// Takes the steps of getRecordList one by one so that the text given to decodeList can name the
// project and folder, such as "the listing of project 4 folder 0". The folder id is not checked,
// while a project id below 1 sends nothing.
QList<Kelm::ProjectEntryData> JSONClient::getProjectContents(int projectId, int folderId)
{
    Util::JSONClientLastError scope(this);
    if (projectId < 1)
        return {};
    QByteArray reply;
    if (!doGet(QStringLiteral("/projects/%1?contents=true&folder_id=%2").arg(projectId).arg(folderId), scope, reply))
        return {};
    QVariantList list;
    if (!decodeList(reply, QString(), scope,
                    QStringLiteral("the listing of project %1 folder %2").arg(projectId).arg(folderId), list))
        return {};
    return readList<Kelm::ProjectEntryData>(list);
}

QList<Kelm::ProjectEntryData> JSONClient::getSequenceProjectEntries(int sequenceId)
{
    Util::JSONClientLastError scope(this);
    if (sequenceId < 1)
        return {};
    return getRecordList<Kelm::ProjectEntryData>(idPath("/sequences/%1/project_entries", sequenceId), scope);
}

bool JSONClient::createProjectFolder(Kelm::FolderData &folder)
{
    qDebug() << "API::createProjectFolder:";
    Util::JSONClientLastError scope(this);
    const int id = postNew(QStringLiteral("/project_folders"), scope, Util::JSON::toJson(folder.toJSON(0)));
    if (id < 1)
        return false;
    folder.setProjectFolderID(id);
    folder.clearModified();
    Util::JSONClientLastError readScope(this);
    const Kelm::FolderData stored =
        getRecordById<Kelm::FolderData>(QStringLiteral("/project_folders"), readScope, id);
    if (!hasError() && stored.projectFolderID() == id)
        folder = stored;
    return true;
}

Kelm::FolderData JSONClient::getProjectFolder(int id)
{
    Util::JSONClientLastError scope(this);
    return getRecordById<Kelm::FolderData>(QStringLiteral("/project_folders"), scope, id);
}

bool JSONClient::updateFolderEntry(Kelm::FolderData &folder)
{
    return putModified(idPath("/project_folders/%1", folder.projectFolderID()), folder);
}

bool JSONClient::deleteProjectFolder(const Kelm::FolderData &folder)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/project_folders/%1", folder.projectFolderID()), scope);
}

// Just -1 counts as new: an id of 0 is turned away like a stored one, with false and no request.
bool JSONClient::createProjectEntry(Kelm::ProjectEntryData &entry)
{
    Util::JSONClientLastError scope(this);
    // An entry with an id exists already; one without an item type places nothing.
    if (entry.projectEntryID() != -1 || entry.itemType() == Kelm::ProjectEntryData::Unset)
        return false;
    const int id = postNew(QStringLiteral("/project_entries"), scope, Util::JSON::toJson(entry.toJSON(0)));
    if (id < 1)
        return false;
    entry.setProjectEntryID(id);
    entry.clearModified();
    Kelm::ProjectEntryData stored;
    bool readBack = false;
    {
        // getProjectEntry opens its own scope inside this one. hasError() is asked after that
        // scope has ended and while readScope still exists, so the check belongs inside the block.
        Util::JSONClientLastError readScope(this);
        stored = getProjectEntry(id);
        readBack = !hasError() && stored.projectEntryID() == id;
    }
    if (readBack)
        entry = stored;
    return true;
}

Kelm::ProjectEntryData JSONClient::getProjectEntry(int id)
{
    Util::JSONClientLastError scope(this);
    if (id <= 0)
        return Kelm::ProjectEntryData();
    return getRecord<Kelm::ProjectEntryData>(idPath("/project_entries/%1", id), scope);
}

bool JSONClient::updateProjectEntry(Kelm::ProjectEntryData &entry)
{
    return putModified(idPath("/project_entries/%1", entry.projectEntryID()), entry);
}

bool JSONClient::deleteProjectEntry(const Kelm::ProjectEntryData &entry)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/project_entries/%1", entry.projectEntryID()), scope);
}

// Updates project clips and sequence entries alike: a changed picture is uploaded first, then the
// marked fields are PUT to path. kind tells setThumbnail which sort of record the id belongs to.
// With upload false the picture step is skipped, which lets the create methods send the name of a
// picture they have already uploaded.
bool JSONClient::updateEntry(const QString &path, int kind, Kelm::SequenceEntryData &entry, bool upload)
{
    using Entry = Kelm::SequenceEntryData;
    bool uploadFailed = false;
    if (upload && entry.isFieldModified(Entry::ThumbnailField) && !entry.thumbnailImage().isNull()) {
        const QString name = setThumbnail(kind, entry.sequenceEntryID(), entry.thumbnailImage());
        if (name.isEmpty()) {
            uploadFailed = true;
            // Without this the PUT would carry a name for a picture that has not arrived.
            entry.unmarkModified(Entry::ThumbnailField);
        } else {
            entry.setThumbnail(name); // stays marked: the PUT carries the name
        }
    }
    const bool ok = putModified(path, entry);
    if (uploadFailed)
        entry.markModified(Entry::ThumbnailField);
    return ok;
}

bool JSONClient::createProjectClipEntry(Kelm::ProjectClipEntryData &entry)
{
    Util::JSONClientLastError scope(this);
    const int id = postNew(QStringLiteral("/project_clips"), scope, Util::JSON::toJson(entry.toJSON(0)));
    if (id < 1)
        return false;
    // A project clip keeps its id in the sequence entry id, so updateEntry can read the id of both
    // kinds the same way.
    entry.setSequenceEntryID(id);
    // Cleared before the thumbnail steps, or the update below would send again the fields that the
    // POST has just carried.
    entry.clearModified();
    if (!entry.thumbnailImage().isNull()) {
        const QString name = setThumbnail(ProjectClipEntryThumbnail, id, entry.thumbnailImage());
        if (!name.isEmpty()) {
            entry.setThumbnail(name);
            // upload is false as the picture has already gone up; this PUT is there to record its
            // name.
            updateEntry(idPath("/project_clips/%1", id), ProjectClipEntryThumbnail, entry, false);
        } else {
            entry.markModified(Kelm::SequenceEntryData::ThumbnailField);
        }
    }
    Kelm::ProjectClipEntryData stored;
    bool readBack = false;
    {
        Util::JSONClientLastError readScope(this);
        stored = getProjectClipEntry(id);
        readBack = !hasError() && stored.sequenceEntryID() == id;
    }
    if (readBack)
        entry = stored;
    return true;
}

// readOne logs nothing for a reply it cannot read, so createProjectClipEntry relies on its id
// comparison to notice one.
Kelm::ProjectClipEntryData JSONClient::getProjectClipEntry(int id)
{
    Util::JSONClientLastError scope(this);
    if (id < 1)
        return Kelm::ProjectClipEntryData();
    return readOne<Kelm::ProjectClipEntryData>(idPath("/project_clips/%1", id), scope);
}

bool JSONClient::updateProjectClipEntry(Kelm::ProjectClipEntryData &entry)
{
    return updateEntry(idPath("/project_clips/%1", entry.sequenceEntryID()), ProjectClipEntryThumbnail, entry, true);
}

} // namespace Metadata
