#pragma once

#include <QDateTime>
#include <QDebug>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>

namespace Media {
class Timecode;
}

class QColor;

namespace Kelm {

//! Base of every server record: change marks by field number and custom-field
//! name, and the virtual conversion to and from the variant maps of the JSON
//! bodies. Records are plain values; threads exchange copies.
class SystemData
{
public:
    enum JSONFlag {
        ModifiedOnly = 1,
        NoAsset = 2,
        NoFile = 4,
        DisplayValues = 8,
        NoOriginSite = 16,
        NoCustomTypes = 32,
        MaskSecrets = 64,
        ItemsCount = 128,
        MxfDescriptor = 256,
        UserNames = 512,
        UserEntries = 1024,
        InheritedUsers = 2048,
        Groups = 4096,
        StorageForm = 8192,
    };

    SystemData() = default;
    SystemData(const SystemData &) = default;
    SystemData &operator=(const SystemData &) = default;
    virtual ~SystemData();

    virtual QVariant toJSON(int flags = 0) const = 0;
    virtual bool fromJSON(const QVariant &json) = 0;
    virtual void clearModifiedChildren();

    void markModified(int field) { m_modifiedFields.insert(field); }
    void unmarkModified(int field) { m_modifiedFields.remove(field); }
    void markCustomModified(const QString &name) { m_modifiedCustom.insert(name); }
    void unmarkCustomModified(const QString &name) { m_modifiedCustom.remove(name); }
    bool isModified() const { return !m_modifiedFields.isEmpty() || !m_modifiedCustom.isEmpty(); }
    bool isFieldModified(int field) const { return m_modifiedFields.contains(field); }
    bool isCustomModified(const QString &name) const { return m_modifiedCustom.contains(name); }
    QSet<int> modifiedFields() const { return m_modifiedFields; }
    QSet<QString> modifiedCustomFields() const { return m_modifiedCustom; }
    void clearModified();

    static int intFromJSON(const QVariantMap &json, const QString &key);
    static QDateTime dateTimeFromJSON(const QString &text, bool *ok = nullptr);
    static QVariant dateTimeToJSON(const QDateTime &dateTime);
    static QVariant idToVariant(int id);
    static QVariant stringToVariant(const QString &text);
    static QVariant timecodeToVariant(const Media::Timecode &timecode, int format = 3);
    static QDateTime truncateToSeconds(const QDateTime &dateTime);
    static QDebug debugMap(QDebug debug, const QVariantMap &map);

    // Helpers shared by the record readers and writers.
    static QString uuidText(const QUuid &uuid);
    static QVariant uuidToVariant(const QUuid &uuid); //!< JSON null for the null uuid
    static QUuid uuidFromJSON(const QVariant &value);
    //! Reads a uuid key: true and \a out set when the key is present and holds a
    //! uuid, or is null or empty (no uuid); a text that is no uuid is refused with
    //! a warning, so that it is neither marked nor sent back as another uuid.
    static bool readUuid(const QVariantMap &json, const QString &key, QUuid &out);
    //! JSON null, as the JSON helpers give it (an invalid variant) or as Qt's own
    //! JSON classes give it (a variant holding nullptr).
    static bool isJsonNull(const QVariant &value);
    //! A map holding "error" and nothing but what an error reply holds beside it.
    static bool isErrorReply(const QVariantMap &map);
    //! The body as a map; false with a warning naming \a who when it is none, or
    //! when it is an error reply ({"error": ...}), which is no record.
    static bool bodyToMap(const QVariant &json, QVariantMap &map, const char *who);
    //! Reads a date-time key: true and \a out set when the key is present and its
    //! text parsed (an empty text gives an invalid time); a bad text leaves \a out.
    static bool readDateTime(const QVariantMap &json, const QString &key, QDateTime &out);
    //! Reads a timecode key in the record text form: true and \a out set when the
    //! key is present and holds a timecode, null or empty text; false otherwise.
    static bool readTimecode(const QVariantMap &json, const QString &key, Media::Timecode &out);
    //! Reads a colour key: true and \a out set when the key is present and names a
    //! colour, or is empty or null (no colour); a name that is no colour is refused.
    static bool readColor(const QVariantMap &json, const QString &key, QColor &out);
    //! The number under \a key when it is one (also from numeric text) and fits
    //! the type; a number out of its range is no number.
    static bool readInt(const QVariantMap &json, const QString &key, int &out);
    static bool readInt64(const QVariantMap &json, const QString &key, qint64 &out);

protected:
    //! Whether a field passes the ModifiedOnly filter.
    bool writes(int flags, int field) const
    {
        return !(flags & ModifiedOnly) || m_modifiedFields.contains(field);
    }
    bool writesCustom(int flags, const QString &name) const
    {
        return !(flags & ModifiedOnly) || m_modifiedCustom.contains(name);
    }
    //! Reads a present key into a field and marks it; a missing key changes nothing.
    template<typename T>
    bool readField(const QVariantMap &json, const QString &key, T &out, int field)
    {
        const auto it = json.constFind(key);
        if (it == json.constEnd())
            return false;
        out = it->template value<T>();
        markModified(field);
        return true;
    }
    //! Compare, store and mark.
    template<typename T, typename U>
    bool setField(T &member, const U &value, int field)
    {
        if (member == value)
            return false;
        member = value;
        markModified(field);
        return true;
    }

private:
    QSet<int> m_modifiedFields;
    QSet<QString> m_modifiedCustom;
};

//! Record base with custom-field values, typed in JSON by their Qt type names.
class CustomSystemData : public SystemData
{
public:
    CustomSystemData() = default;

    QVariantMap &custom() { return m_custom; }
    const QVariantMap &custom() const { return m_custom; }
    QVariant customValue(const QString &name) const { return m_custom.value(name); }
    void setCustom(const QVariantMap &custom) { m_custom = custom; }
    void setCustomValue(const QString &name, const QVariant &value);

    bool customFromJSON(const QVariantMap &json);
    QVariant customToJSON(QVariantMap &json, int flags) const;

    static bool customValueFromJSON(int type, QVariant &value);
    static bool customValueToJSON(int type, QVariant &value);
    static bool convertCustomValue(QVariant &value, int type);
    static bool isNullText(const QString &text);

private:
    QVariantMap m_custom;
};

} // namespace Kelm
