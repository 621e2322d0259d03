#include "data/customconfigurationdata.h"

#include "data/recordlist_p.h"
#include "util/utilities.h"

namespace Kelm {

namespace {
const QString kID = QStringLiteral("configuration_id");
const QString kName = QStringLiteral("name");
const QString kIsDefault = QStringLiteral("is_default");
const QString kIsEnabled = QStringLiteral("is_enabled");
const QString kIsPublic = QStringLiteral("is_public");
const QString kMembers = QStringLiteral("members");
const QString kInheritedMembers = QStringLiteral("inherited_members");
const QString kUserGroups = QStringLiteral("user_groups");
const QString kFields = QStringLiteral("fields");
const QString kGroups = QStringLiteral("groups");
const QString kCodecs = QStringLiteral("codecs");
const QString kSpaces = QStringLiteral("spaces");
const QString kAudioChannels = QStringLiteral("audio_channels");
const QString kSortOrder = QStringLiteral("sort_order");
const QString kAspectRatio = QStringLiteral("display_aspect_ratio");
const QString kClipNameFormat = QStringLiteral("clip_name_format");
const QString kRequiredFields = QStringLiteral("required_fields");
} // namespace

void CustomMetaDataConfigurationData::setFields(const QList<CustomMetaDataFieldData> &fields)
{
    m_fields = fields;
    markModified(FieldsField);
}

QList<CustomMetaDataFieldData> CustomMetaDataConfigurationData::fieldsExtending(int extends) const
{
    QList<CustomMetaDataFieldData> result;
    for (const CustomMetaDataFieldData &field : m_fields) {
        if (field.extends() == extends)
            result.append(field);
    }
    return result;
}

void CustomMetaDataConfigurationData::settingsToJSON(QVariantMap &json, int) const
{
    auto wanted = [this](bool given, int field) { return given || isFieldModified(field); };
    if (wanted(m_codecs.given, CodecsField)) {
        QVariantList codecs;
        if (m_codecs.given) {
            for (const CodecEntry &codec : m_codecs.value)
                codecs.append(codec.toJSON());
        }
        json.insert(kCodecs, codecs);
    }
    if (wanted(m_spaces.given, SpacesField)) {
        QVariantMap spaces;
        if (m_spaces.given) {
            for (auto it = m_spaces.value.constBegin(); it != m_spaces.value.constEnd(); ++it)
                spaces.insert(uuidText(it.key()), it.value());
        }
        json.insert(kSpaces, spaces);
    }
    if (wanted(m_audioChannels.given, AudioChannelsField))
        json.insert(kAudioChannels, m_audioChannels.given ? QVariant(Util::bitArrayToPositions(m_audioChannels.value))
                                                          : QVariant());
    if (wanted(m_sortOrder.given, SortOrderField))
        json.insert(kSortOrder, m_sortOrder.given ? m_sortOrder.value.toJSON() : QVariant());
    if (wanted(m_aspectRatio.given, AspectRatioField))
        json.insert(kAspectRatio, m_aspectRatio.given ? QVariant(m_aspectRatio.value.toRatioString()) : QVariant());
    if (wanted(m_clipNameFormat.given, ClipNameFormatField))
        json.insert(kClipNameFormat, m_clipNameFormat.given ? QVariant(StringToken::listToJSON(m_clipNameFormat.value))
                                                            : QVariant());
    if (!m_requiredFields.isEmpty() || isFieldModified(RequiredFieldsField)) {
        QStringList codes;
        for (int field : m_requiredFields)
            codes.append(Search::fieldsString(field));
        json.insert(kRequiredFields, codes);
    }
}

void CustomMetaDataConfigurationData::settingsFromJSON(const QVariantMap &json)
{
    auto present = [&](const QString &key, int field) {
        if (!json.contains(key))
            return false;
        markModified(SettingsField);
        markModified(field);
        return true;
    };

    m_codecs = {};
    if (present(kCodecs, CodecsField)) {
        const QVariantList items = json.value(kCodecs).toList();
        for (const QVariant &item : items) {
            CodecEntry codec;
            if (codec.fromJSON(item))
                m_codecs.value.append(codec);
        }
        m_codecs.given = !m_codecs.value.isEmpty();
    }
    m_spaces = {};
    if (present(kSpaces, SpacesField)) {
        const QVariantMap spaces = json.value(kSpaces).toMap();
        m_spaces.given = !spaces.isEmpty();
        for (auto it = spaces.constBegin(); it != spaces.constEnd(); ++it) {
            const QUuid uuid(it.key());
            const QString text = it.value().toString();
            if (!uuid.isNull() && !text.isEmpty())
                m_spaces.value.insert(uuid, text);
        }
    }
    m_audioChannels = {};
    if (present(kAudioChannels, AudioChannelsField) && !json.value(kAudioChannels).isNull())
        m_audioChannels = {true, Util::bitArrayFromPositions(json.value(kAudioChannels).toString())};
    m_sortOrder = {};
    if (present(kSortOrder, SortOrderField) && !json.value(kSortOrder).isNull()) {
        Search::Sorting sorting;
        if (sorting.fromJSON(json.value(kSortOrder)) && sorting.isValid())
            m_sortOrder = {true, sorting};
    }
    m_aspectRatio = {};
    if (present(kAspectRatio, AspectRatioField)) {
        const QString text = json.value(kAspectRatio).toString();
        if (!text.isEmpty()) {
            const auto ratio = Media::AspectRatio::fromString(text, Media::AspectRatio::DisplayAspectRatio);
            if (ratio.isValid())
                m_aspectRatio = {true, ratio};
        }
    }
    m_clipNameFormat = {};
    if (present(kClipNameFormat, ClipNameFormatField) && !json.value(kClipNameFormat).isNull()) {
        m_clipNameFormat.given = true;
        StringToken::listFromJSON(json.value(kClipNameFormat), m_clipNameFormat.value);
    }
    m_requiredFields.clear();
    if (present(kRequiredFields, RequiredFieldsField)) {
        const QVariantList codes = json.value(kRequiredFields).toList();
        for (const QVariant &code : codes)
            m_requiredFields.append(Search::fieldFromString(code.toString(), true));
    }
}

QVariant CustomMetaDataConfigurationData::toJSON(int flags) const
{
    QVariantMap json;
    if (writes(flags, SettingsField))
        settingsToJSON(json, flags);
    if (m_id != -1)
        json.insert(kID, m_id);
    if ((!m_name.isEmpty() && !(flags & ModifiedOnly)) || isFieldModified(NameField))
        json.insert(kName, m_name);
    if (writes(flags, IsDefaultField))
        json.insert(kIsDefault, m_isDefault);
    if (writes(flags, IsEnabledField))
        json.insert(kIsEnabled, m_isEnabled);
    if (writes(flags, IsPublicField))
        json.insert(kIsPublic, m_isPublic);
    if (writes(flags, MembersField))
        json.insert(kMembers, m_members);
    if (writes(flags, InheritedMembersField))
        json.insert(kInheritedMembers, m_inheritedMembers);
    if (writes(flags, UserGroupsField))
        json.insert(kUserGroups, m_userGroups);
    if (writes(flags, FieldsField))
        json.insert(kFields, recordsToJSON(m_fields, 0));
    json.insert(kGroups, recordsToJSON(m_groups, 0));
    return json;
}

bool CustomMetaDataConfigurationData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "CustomMetaDataConfigurationData"))
        return false;
    m_id = intFromJSON(json, kID);
    readField(json, kName, m_name, NameField);
    readField(json, kIsDefault, m_isDefault, IsDefaultField);
    readField(json, kIsEnabled, m_isEnabled, IsEnabledField);
    readField(json, kIsPublic, m_isPublic, IsPublicField);
    readField(json, kMembers, m_members, MembersField);
    readField(json, kInheritedMembers, m_inheritedMembers, InheritedMembersField);
    readField(json, kUserGroups, m_userGroups, UserGroupsField);
    if (json.contains(kFields)) {
        m_fields = recordsFromJSON<CustomMetaDataFieldData>(json.value(kFields));
        markModified(FieldsField);
    }
    if (json.contains(kGroups))
        m_groups = recordsFromJSON<CustomMetaDataUIGroupData>(json.value(kGroups));
    settingsFromJSON(json);
    return true;
}

} // namespace Kelm
