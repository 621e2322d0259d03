/*
 * Carries a project, its folders and its tree of entries as plain values that are written by
 * toJSON() and read back by fromJSON(). A tree entry holds its folder record and its child entries
 * by value, so copying an entry copies the whole subtree below it. Ids and counts start at -1,
 * which stands for not set. Setters that go through setField() hand over a Field number along with
 * the new value, while the others simply assign or are defined outside the class.
 */
#pragma once

#include "data/sitedata.h"
#include "data/systemdata.h"

#include <QColor>
#include <QImage>
#include <QList>

namespace Kelm {

//! The owner of a project entry or a sequence.
class EntryOwner
{
public:
    EntryOwner() = default;
    EntryOwner(const QString &name, int id) : m_name(name), m_id(id) {}

    QString ownerName() const { return m_name; }
    int ownerID() const { return m_id; }
    // Only -1 counts as no owner: id 0 is valid, and so is an owner with an empty name, because
    // the name is not looked at.
    bool isValid() const { return m_id != -1; }
    // Name and id must both match, so one id under two different names compares unequal.
    bool operator==(const EntryOwner &o) const { return m_name == o.m_name && m_id == o.m_id; }

    QVariant toJSON() const;
    bool fromJSON(const QVariant &json);

private:
    QString m_name;
    int m_id = -1;
};

//! One folder of a project's tree.
class FolderData : public SystemData
{
public:
    // The numbers hold for this class only: 1 is the parent folder here but the name in
    // ProjectData, so a number must be read together with the class it came from.
    enum Field { NameField = 0, ParentFolderIDField = 1, JsonMetadataField = 2, VendorDataField = 3,
                 MulticamSyncMethodField = 4 };

    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    QDateTime dateTime() const { return m_dateTime; }
    int projectID() const { return m_projectID; }
    int projectFolderID() const { return m_projectFolderID; }
    int parentFolderID() const { return m_parentFolderID; }
    QUuid projectFolderUuid() const { return m_uuid; }
    QVariant jsonMetadata() const { return m_jsonMetadata; }
    QString multicamSyncMethod() const { return m_multicamSyncMethod; }
    int items() const { return m_items; }
    QList<VendorData> vendorData() const { return m_vendorData; }

    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setParentFolderID(int id) { setField(m_parentFolderID, id, ParentFolderIDField); }
    // The project id, folder id and uuid are assigned directly and so pass no Field number to
    // setField(), unlike the name or the parent folder.
    void setProjectID(int id) { m_projectID = id; }
    void setProjectFolderID(int id) { m_projectFolderID = id; }
    void setProjectFolderUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setJsonMetadata(const QVariant &data) { setField(m_jsonMetadata, data, JsonMetadataField); }
    void setMulticamSyncMethod(const QString &m) { setField(m_multicamSyncMethod, m, MulticamSyncMethodField); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    QString m_name;
    // The colour, date, item count and vendor data have getters but no setters, so code outside
    // the class can only read them.
    QColor m_color;
    QDateTime m_dateTime;
    int m_projectID = -1;
    int m_projectFolderID = -1;
    int m_parentFolderID = -1;
    QUuid m_uuid;
    QVariant m_jsonMetadata;
    QString m_multicamSyncMethod;
    // Starts at -1 so that 0 can stand for a folder known to be empty.
    int m_items = -1;
    QList<VendorData> m_vendorData;
};

//! A project with its owner, members, editors, counts and dates.
class ProjectData : public SystemData
{
public:
    // Numbering starts at 1, unlike the Field enums of the other two records, which start at 0.
    enum Field { NameField = 1, OwnerNameField = 2, IsPublicField = 3, MembersField = 4, IsReadonlyField = 5,
                 EditorsField = 6, ThumbnailField = 7, DescriptionField = 8, CreatedDateField = 9,
                 LastModifiedField = 10, DeletedDateField = 11, UserGroupMembersField = 12,
                 UserGroupEditorsField = 13, InheritedMembersField = 14, InheritedEditorsField = 15,
                 VendorDataField = 16 };

    ProjectData() = default;
    // Leaves the uuid null, so isValid() stays false until a uuid is set as well.
    ProjectData(const QString &name, int id) : m_name(name), m_projectID(id) {}

    QString name() const { return m_name; }
    int projectID() const { return m_projectID; }
    QString ownerName() const { return m_ownerName; }
    bool isPublic() const { return m_isPublic; }
    // Returns a reference where the other list getters return copies. It must not outlive this
    // object, and it shows later changes to the members; copy the list to keep a fixed state.
    const QStringList &members() const { return m_members; }
    QStringList userGroupMembers() const { return m_userGroupMembers; }
    bool hasInheritedMembers() const { return m_hasInheritedMembers; }
    QStringList inheritedMembers() const { return m_inheritedMembers; }
    bool isReadonly() const { return m_isReadonly; }
    QStringList editors() const { return m_editors; }
    QStringList userGroupEditors() const { return m_userGroupEditors; }
    bool hasInheritedEditors() const { return m_hasInheritedEditors; }
    QStringList inheritedEditors() const { return m_inheritedEditors; }
    QString thumbnail() const { return m_thumbnail; }
    QString description() const { return m_description; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    QUuid projectUuid() const { return m_uuid; }
    // The four counts share one array in the fixed order clips, sequences, images, files. Code
    // that fills m_counts has to keep that order, or the getters report the wrong kind.
    int clipsCount() const { return m_counts[0]; }
    int sequencesCount() const { return m_counts[1]; }
    int imagesCount() const { return m_counts[2]; }
    int filesCount() const { return m_counts[3]; }
    QDateTime createdDate() const { return m_createdDate; }
    QDateTime lastModified() const { return m_lastModified; }
    QDateTime deletedDate() const { return m_deletedDate; }
    QList<VendorData> vendorData() const { return m_vendorData; }
    // Needs both parts: id 7 with a null uuid is invalid, and so is id 0 with a proper uuid.
    bool isValid() const { return m_projectID >= 1 && !m_uuid.isNull(); }
    bool isReadonlyForUser(const QString &user) const;

    void setProjectID(int id) { m_projectID = id; }
    void setProjectUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setOwnerName(const QString &name) { setField(m_ownerName, name, OwnerNameField); }
    void setIsPublic(bool v) { setField(m_isPublic, v, IsPublicField); }
    void setIsReadonly(bool v) { setField(m_isReadonly, v, IsReadonlyField); }
    void setThumbnail(const QString &name) { setField(m_thumbnail, name, ThumbnailField); }
    void setDescription(const QString &text) { setField(m_description, text, DescriptionField); }
    void setMembers(const QStringList &members);
    void setEditors(const QStringList &editors);
    void setThumbnailImage(const QImage &image);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    QString m_name;
    int m_projectID = -1;
    QString m_ownerName;
    bool m_isPublic = false;
    QStringList m_members;
    QStringList m_userGroupMembers;
    bool m_hasInheritedMembers = false;
    QStringList m_inheritedMembers;
    bool m_isReadonly = false;
    QStringList m_editors;
    QStringList m_userGroupEditors;
    bool m_hasInheritedEditors = false;
    QStringList m_inheritedEditors;
    QString m_thumbnail;
    QString m_description;
    QImage m_thumbnailImage;
    QUuid m_uuid;
    // -1 in each slot means no count yet, which keeps it apart from a real count of 0.
    int m_counts[4] = {-1, -1, -1, -1};
    QDateTime m_createdDate;
    QDateTime m_lastModified;
    QDateTime m_deletedDate;
    QList<VendorData> m_vendorData;
};

//! One node of a project's tree: refers to one item and holds its children.
class ProjectEntryData : public SystemData
{
public:
    enum Field { ParentFolderIDField = 0, LastModifiedField = 1 };
    // Tells what kind of thing the item id refers to, so an id means little without it: 5 may be a
    // clip or a file. Unset is the state of a new entry and NoItem is a separate value; a test for
    // one does not catch the other.
    enum ItemType { Unset = 0, Sequence = 1, Capture = 2, Clip = 3, LogEntry = 4, File = 5, Image = 6, Folder = 7,
                    NoItem = 8, SharedResource = 9 };

    EntryOwner owner() const { return m_owner; }
    // Gives a copy of the list, so edits to it do not reach the tree.
    QList<ProjectEntryData> children() const { return m_children; }
    // Use this to change the tree in place. The reference is valid only while this entry exists,
    // and an entry that sits in a list may move when that list changes.
    QList<ProjectEntryData> &childrenRef() { return m_children; }
    int projectEntryID() const { return m_projectEntryID; }
    int projectID() const { return m_projectID; }
    int parentFolderID() const { return m_parentFolderID; }
    FolderData folder() const { return m_folder; }
    int itemID() const { return m_itemID; }
    ItemType itemType() const { return m_itemType; }
    QUuid projectEntryUuid() const { return m_uuid; }
    int sharedResourceID() const { return m_sharedResourceID; }
    int clipID() const { return m_clipID; }
    QDateTime lastModified() const { return m_lastModified; }

    bool isValid() const;
    // Looks at the id alone, not at the type, and accepts 0 as an id.
    bool hasItemID() const { return m_itemID != -1; }
    bool isFolder() const { return m_itemType == Folder; }
    bool isSequence() const { return m_itemType == Sequence; }

    void setOwner(const EntryOwner &owner) { m_owner = owner; }
    void setProjectEntryID(int id) { m_projectEntryID = id; }
    void setProjectEntryUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setParentFolderID(int id);
    void setProjectID(int id);
    // Each setter of this group replaces type and id together, so the entry refers to one item at
    // a time: setSequenceID(4) followed by setImageID(9) leaves type Image with id 9.
    void setSequenceID(int id) { setItem(Sequence, id); }
    void setClipID(int id) { setItem(Clip, id); }
    void setLogEntryID(int id) { setItem(LogEntry, id); }
    void setFileID(int id) { setItem(File, id); }
    void setImageID(int id) { setItem(Image, id); }
    void setSharedResourceID(int id);
    void setFolder(const FolderData &folder);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    // Stores the id unchecked: an id of -1 sets the type but leaves hasItemID() false. The
    // separate m_clipID and m_sharedResourceID are not touched, so clipID() does not report what
    // setClipID() stored; itemID() does.
    void setItem(ItemType type, int id)
    {
        m_itemType = type;
        m_itemID = id;
    }

    EntryOwner m_owner;
    QList<ProjectEntryData> m_children;
    int m_projectEntryID = -1;
    int m_projectID = -1;
    int m_parentFolderID = -1;
    // Present in every entry, as a default record if no folder was set, so check isFolder() before
    // relying on it.
    FolderData m_folder;
    int m_itemID = -1;
    ItemType m_itemType = Unset;
    QUuid m_uuid;
    int m_sharedResourceID = -1;
    int m_clipID = -1;
    QDateTime m_lastModified;
};

} // namespace Kelm
