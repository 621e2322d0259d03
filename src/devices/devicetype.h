#pragma once

#include "devices/structure.h"

#include <QDebug>
#include <QDir>
#include <QList>
#include <QVariant>

#include <memory>

//! One card format: looks at a folder and builds the matching structure, or
//! rebuilds one from its JSON form. The types form one ordered registry.
class DeviceType
{
public:
    virtual ~DeviceType();
    //! A new structure owned by the caller, or null when the folder is not of this type.
    virtual Structure *match(const QDir &folder) const = 0;
    virtual Structure *fromJson(const QVariant &json) const = 0;

    static QList<const DeviceType *> deviceTypes();
    //! The first valid match in registry order; an invalid first match is
    //! replaced by the first later valid one, at the latest the unknown structure.
    static StructurePtr structureFor(const QDir &folder);
    //! The same recognition with the optional formats asked for or not, whatever
    //! the process's setting: probes on several threads each say what they want.
    static StructurePtr structureFor(const QDir &folder, bool optionalFormats);
    //! Null when no type rebuilds the form or the form nests too deeply.
    static StructurePtr structureFromJson(const QVariant &json);
    static void setOptionalFormatsEnabled(bool enabled);
    static bool optionalFormatsEnabled();
    static bool folderDevicesEnabled();

    //! The JSON factory of one structure class, made by the given constructor.
    template <typename S, typename Make>
    static Structure *structureFromJsonAs(const QVariant &json, const QString &name, Make make)
    {
        const QVariantMap map = json.toMap();
        if (!map.contains(QStringLiteral("type_name")) || map.value(QStringLiteral("type_name")).toString() != name)
            return nullptr;
        // Not counted yet: the caller's StructurePtr takes the first reference.
        std::unique_ptr<Structure> structure(make());
        if (!structure->fromJson(json)) {
            qWarning() << "Failed to import JSON for" << name;
            return nullptr;
        }
        return structure.release();
    }
    template <typename S>
    static Structure *structureFromJsonAs(const QVariant &json)
    {
        return structureFromJsonAs<S>(json, S::staticTypeName(), [] { return new S(); });
    }

    //! Deepest nesting of stored structures that is read back.
    static constexpr int MaxJsonDepth = 32;
};
