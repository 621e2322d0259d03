#pragma once

#include "data/codecentry.h"
#include "data/customfielddata.h"
#include "data/searchsorting.h"
#include "data/stringtoken.h"
#include "data/systemdata.h"
#include "media/aspectratio.h"

#include <QBitArray>
#include <QMap>

namespace Kelm {

//! An optional template setting: whether the template gives it, and its value.
template<typename T>
struct TemplateSetting {
    bool given = false;
    T value{};
    bool operator==(const TemplateSetting &o) const { return given == o.given && value == o.value; }
};

//! A metadata template: the custom fields a group of users works with, their
//! layout, who may use it, and the optional client settings that go with it.
class CustomMetaDataConfigurationData : public SystemData
{
public:
    enum Field { NameField = 1, IsDefaultField = 2, IsEnabledField = 3, SettingsField = 4, FieldsField = 5,
                 IsPublicField = 6, MembersField = 7, UserGroupsField = 8, SpacesField = 9, CodecsField = 10,
                 AudioChannelsField = 11, SortOrderField = 12, AspectRatioField = 13, ClipNameFormatField = 14,
                 RequiredFieldsField = 15, InheritedMembersField = 16 };

    int id() const { return m_id; }
    QString name() const { return m_name; }
    bool isDefault() const { return m_isDefault; }
    bool isEnabled() const { return m_isEnabled; }
    bool isPublic() const { return m_isPublic; }
    QStringList members() const { return m_members; }
    QStringList inheritedMembers() const { return m_inheritedMembers; }
    QStringList userGroups() const { return m_userGroups; }
    const QList<CustomMetaDataFieldData> &fields() const { return m_fields; }
    QList<CustomMetaDataUIGroupData> &groups() { return m_groups; }
    const QList<CustomMetaDataUIGroupData> &groups() const { return m_groups; }
    const TemplateSetting<QList<CodecEntry>> &codecs() const { return m_codecs; }
    const TemplateSetting<QMap<QUuid, QString>> &spaces() const { return m_spaces; }
    TemplateSetting<QBitArray> audioChannels() const { return m_audioChannels; }
    TemplateSetting<Search::Sorting> &sortOrder() { return m_sortOrder; }
    const TemplateSetting<Media::AspectRatio> &displayAspectRatio() const { return m_aspectRatio; }
    TemplateSetting<QList<StringToken>> &clipNameFormat() { return m_clipNameFormat; }
    QList<int> &requiredFields() { return m_requiredFields; }

    void setID(int id) { m_id = id; }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setIsDefault(bool v) { setField(m_isDefault, v, IsDefaultField); }
    void setIsEnabled(bool v) { setField(m_isEnabled, v, IsEnabledField); }
    void setIsPublic(bool v) { setField(m_isPublic, v, IsPublicField); }
    void setMembers(const QStringList &v) { setField(m_members, v, MembersField); }
    void setInheritedMembers(const QStringList &v) { setField(m_inheritedMembers, v, InheritedMembersField); }
    void setUserGroups(const QStringList &v) { setField(m_userGroups, v, UserGroupsField); }
    void setFields(const QList<CustomMetaDataFieldData> &fields);

    QList<CustomMetaDataFieldData> fieldsExtending(int extends) const;

    void settingsToJSON(QVariantMap &json, int flags) const;
    void settingsFromJSON(const QVariantMap &json);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_id = -1;
    QString m_name;
    bool m_isDefault = false;
    bool m_isEnabled = true;
    bool m_isPublic = true;
    QStringList m_members;
    QStringList m_inheritedMembers;
    QStringList m_userGroups;
    QList<CustomMetaDataFieldData> m_fields;
    QList<CustomMetaDataUIGroupData> m_groups;
    TemplateSetting<QList<CodecEntry>> m_codecs;
    TemplateSetting<QMap<QUuid, QString>> m_spaces;
    TemplateSetting<QBitArray> m_audioChannels;
    TemplateSetting<Search::Sorting> m_sortOrder;
    TemplateSetting<Media::AspectRatio> m_aspectRatio;
    TemplateSetting<QList<StringToken>> m_clipNameFormat;
    QList<int> m_requiredFields;
};

} // namespace Kelm
