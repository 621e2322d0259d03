/*
 * Provides the fallback that accepts any folder and treats the folder itself as the place where
 * the videos are.
 */
#pragma once

#include "devices/devicetype.h"
#include "devices/simpledevicestructure.h"

//! The structure of a folder that no card type claimed: every media file below
//! it is one clip.
class UnknownStructure : public SimpleDeviceStructure
{
public:
    explicit UnknownStructure(const QDir &root) : SimpleDeviceStructure(root) {}
    UnknownStructure() = default;

    // Holds even for an empty folder, as nothing is looked up.
    bool isValid() const override { return true; }
    bool isUnknown() const override { return true; }
    Description description() const override;
    QString typeName() const override { return staticTypeName(); }
    static QString staticTypeName() { return QStringLiteral("UnknownStructure"); }
    QDir videoFolder() const override { return rootDirectory(); }
    QStringList videoFileFilters() const override { return {QStringLiteral("*.*")}; }
    // The clips may be of mixed kinds, so no single file type is named.
    Util::FileType fileType() const override { return Util::FileType::null(); }
};

class UnknownDeviceType : public DeviceType
{
public:
    // Never returns null, so this type has to be asked after those that can refuse a folder.
    Structure *match(const QDir &folder) const override { return new UnknownStructure(folder); }
    Structure *fromJson(const QVariant &json) const override { return structureFromJsonAs<UnknownStructure>(json); }
};
