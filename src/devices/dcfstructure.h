#pragma once

#include "devices/devicetype.h"
#include "devices/simpledevicestructure.h"

#include <QVector>

//! One camera-model row: the camera folder's name pattern under "DCIM".
struct DCFModel
{
    QString dirName;
    QString modelName;
    bool isRegExp = false;
};

//! A family of DCF cards (Canon, GoPro, Flip, generic): its model rows, the
//! structure's type name and the file type of its clips.
struct DCFFamily
{
    const char *typeName;
    Util::FileType (*fileType)();
    QVector<DCFModel> models;
    //! The stored form is rebuilt (the generic family's is not).
    bool rebuildable;
    //! The format comes from MISC/version.txt.
    bool goProVersionFile;
};

//! A DCF card: a "DCIM" folder whose camera folder matched a model row.
class DCFStructure : public SimpleDeviceStructure
{
public:
    DCFStructure(const DCFFamily &family, const DCFModel &model, const QDir &root);
    explicit DCFStructure(const DCFFamily &family) : m_family(family) {}

    bool isValid() const override;
    Description description() const override;
    QVariant toJson() const override;
    bool fromJson(const QVariant &json) override;
    QString typeName() const override { return QString::fromLatin1(m_family.typeName); }
    QDir videoFolder() const override;
    QStringList videoFileFilters() const override { return {QStringLiteral("*.*")}; }
    Util::FileType fileType() const override { return m_family.fileType(); }

    DCFModel model() const { return m_model; }
    //! Whether the folder name matches the row, by its pattern or in upper case.
    static bool matches(const DCFModel &model, const QString &folderName);

private:
    QString goProFormat() const;

    const DCFFamily &m_family;
    DCFModel m_model;
};

class DCFDeviceType : public DeviceType
{
public:
    explicit DCFDeviceType(const DCFFamily &family) : m_family(family) {}
    Structure *match(const QDir &folder) const override;
    Structure *fromJson(const QVariant &json) const override;
    //! The first row matching a camera folder, with the folder's actual name;
    //! an empty row when none matches.
    DCFModel findModel(QDir folder) const;

private:
    const DCFFamily &m_family;
};

namespace DCFFamilies {
extern const DCFFamily canon;
extern const DCFFamily goPro;
extern const DCFFamily flip;
extern const DCFFamily generic;
} // namespace DCFFamilies
