/*
 * Handles cameras that keep their clips in named folders under DCIM. A DCFFamily lists folder
 * patterns with model names; findModel compares them with the folders on the card, and match
 * builds a DCFStructure from the result. The structure remembers the folder name that was found,
 * not the pattern, and later tests its validity against that name. The model is also written to
 * JSON, from which families marked as rebuildable can restore it.
 */
#include "devices/dcfstructure.h"

#include "util/json.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace DCFFamilies {

// The row order decides, since the first matching row wins: "EOS.*" also fits 100EOS5D and has to
// stay behind the 5D and 7D rows, or those cameras would be named just "Canon".
const DCFFamily canon = {"CanonStructure",
                         &Util::FileType::mov,
                         {{"[0-9]{3}CANON", "Canon", true},
                          {"[0-9]{3}EOS5D", "Canon 5D", true},
                          {"[0-9]{3}EOS7D", "Canon 7D", true},
                          {"[0-9]{3}EOS.*", "Canon", true}},
                         true,
                         false};
const DCFFamily goPro = {"GoProStructure", &Util::FileType::mp4, {{"[0-9]{3}GOPRO", "GoPro", true}}, true, true};
const DCFFamily flip = {"FlipStructure", &Util::FileType::mov, {{"[0-9]{3}VIDEO", "Flip Video", true}}, true, false};
// The last pattern takes three digits and five more characters, so it also fits 100CANON or
// 100GOPRO, which the families above name more precisely. With both flags false, fromJson returns
// nullptr for this family.
const DCFFamily generic = {"GenericDCFStructure",
                           &Util::FileType::null,
                           {{"^Camera$", "Camera", true},
                            {"^[0-9]{3}ANDRO$", "Android Device", true},
                            {"^[0-9]{3}[A-Za-z0-9_]{5}$", "Camera", true}},
                           false,
                           false};

} // namespace DCFFamilies

namespace {

const QString dcimName = QStringLiteral("DCIM");
//! Whole files read for a card's description are small; a larger one is no
//! version file.
constexpr qint64 maxVersionFileSize = 64 * 1024;

} // namespace

DCFStructure::DCFStructure(const DCFFamily &family, const DCFModel &model, const QDir &root)
    : SimpleDeviceStructure(root), m_family(family), m_model(model)
{
}

// anchoredPattern makes the expression cover the whole name, so 1100CANON doesn't match
// "[0-9]{3}CANON". Without a pattern the folder name is upper-cased before comparing, so dirName
// must be written in capitals.
bool DCFStructure::matches(const DCFModel &model, const QString &folderName)
{
    if (model.isRegExp) {
        const QRegularExpression expression(QRegularExpression::anchoredPattern(model.dirName));
        return expression.isValid() && expression.match(folderName).hasMatch();
    }
    return folderName.toUpper() == model.dirName;
}

QDir DCFStructure::videoFolder() const
{
    return enterExisting(rootDirectory(), {dcimName});
}

// Needs a file of any name in a matching folder under DCIM. A structure without a model, as before
// fromJson has filled it, is invalid.
bool DCFStructure::isValid() const
{
    if (m_model.dirName.isEmpty())
        return false;
    QDir dcim = rootDirectory();
    if (!enterInside(dcim, {dcimName}, rootDirectory()))
        return false;
    for (const QString &name : folderNames(dcim, {})) {
        if (!matches(m_model, name))
            continue;
        QDir camera(dcim);
        if (enterInside(camera, {name}, rootDirectory()) && holdsFile(camera, {}))
            return true;
    }
    return false;
}

Structure::Description DCFStructure::description() const
{
    // For this family the name comes from the card's version file, and the model name is ignored.
    if (m_family.goProVersionFile)
        return simpleDescription(goProFormat());
    return simpleDescription(m_model.dirName.isEmpty() ? QCoreApplication::translate("Device", "DCF")
                                                       : m_model.modelName);
}

// Any failure on the way, be it a missing folder, an unreadable or oversized file, or JSON without
// a "camera type", ends in the plain "GoPro". A type "X1" would give "GoPro X1"; only "HD2" has a
// name of its own.
QString DCFStructure::goProFormat() const
{
    const QString fallBack = QCoreApplication::translate("Device", "GoPro");
    QDir misc = rootDirectory();
    if (!enterInside(misc, {QStringLiteral("MISC")}, rootDirectory()))
        return fallBack;
    QFile file(misc.filePath(QStringLiteral("version.txt")));
    // The size is tested before reading, so an oversized file is rejected rather than cut off and
    // parsed in part.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxVersionFileSize)
        return fallBack;
    const QVariantMap map = Util::JSON::toVariant(file.read(maxVersionFileSize)).toMap();
    const QString cameraType = map.value(QStringLiteral("camera type")).toString();
    if (cameraType.isEmpty())
        return fallBack;
    if (cameraType == QLatin1String("HD2"))
        return QCoreApplication::translate("Device", "GoPro HD HERO2");
    return QCoreApplication::translate("Device", "GoPro %1").arg(cameraType);
}

QVariant DCFStructure::toJson() const
{
    QVariantMap map = LeafStructure::toJson().toMap();
    if (!m_model.dirName.isEmpty())
        map.insert(QStringLiteral("dir_name"), m_model.dirName);
    if (!m_model.modelName.isEmpty())
        map.insert(QStringLiteral("model_name"), m_model.modelName);
    map.insert(QStringLiteral("is_reg_exp"), m_model.isRegExp);
    return map;
}

// Keys that are absent leave the model's current values alone, which matches toJson leaving out
// empty names.
bool DCFStructure::fromJson(const QVariant &json)
{
    if (!LeafStructure::fromJson(json))
        return false;
    const QVariantMap map = json.toMap();
    if (map.contains(QStringLiteral("dir_name")))
        m_model.dirName = map.value(QStringLiteral("dir_name")).toString();
    if (map.contains(QStringLiteral("model_name")))
        m_model.modelName = map.value(QStringLiteral("model_name")).toString();
    if (map.contains(QStringLiteral("is_reg_exp")))
        m_model.isRegExp = map.value(QStringLiteral("is_reg_exp")).toBool();
    return true;
}

// folder is a copy, so moving it into DCIM doesn't affect the caller. An empty dirName in the
// result means that nothing matched.
DCFModel DCFDeviceType::findModel(QDir folder) const
{
    if (!Structure::enterInside(folder, {dcimName}, folder))
        return DCFModel();
    QDir dirs(folder);
    dirs.setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    const QStringList names = dirs.entryList();
    // Rows form the outer loop, so their order outranks that of the folders: with 100EOS1D and
    // 101EOS5D on a Canon card, the result is 101EOS5D as "Canon 5D".
    for (const DCFModel &row : m_family.models) {
        for (const QString &name : names) {
            if (DCFStructure::matches(row, name)) {
                folder.cd(name);
                // Stores the actual name, such as 100CANON, in place of the pattern. isValid then
                // accepts that folder and not 101CANON beside it.
                return DCFModel{name, row.modelName, row.isRegExp};
            }
        }
    }
    return DCFModel();
}

Structure *DCFDeviceType::match(const QDir &folder) const
{
    const DCFModel model = findModel(folder);
    if (model.dirName.isEmpty())
        return nullptr;
    return new DCFStructure(m_family, model, folder);
}

Structure *DCFDeviceType::fromJson(const QVariant &json) const
{
    // Refuses before looking at the JSON, so data of such a family is never restored through this
    // type.
    if (!m_family.rebuildable)
        return nullptr;
    const DCFFamily &family = m_family;
    return structureFromJsonAs<DCFStructure>(json, QString::fromLatin1(family.typeName),
                                             [&family] { return new DCFStructure(family); });
}
