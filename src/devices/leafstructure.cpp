/*
 * Walks the files below a root folder and gives other structures their shared folder helpers. A
 * walk starts with beginLocations, which builds a walker from the root, the depth and the three
 * lists; hasMoreLocations and nextLocation then draw from that walker. The lists can be set
 * directly or come from JSON, and belong in place before the walk begins.
 */
#include "devices/leafstructure.h"

#include "devices/structurelocation.h"
#include "util/dirtreewalker.h"

LeafStructure::LeafStructure(const QDir &root, int recursive) : Structure(root), m_recursive(recursive) {}

LeafStructure::LeafStructure() = default;

LeafStructure::~LeafStructure() = default;

void LeafStructure::beginLocations()
{
    // A second call replaces the walker, so the walk starts again from the root.
    m_walker = std::make_unique<DirTreeWalker>(rootDirectory(), m_recursive, m_directoryBlackList, m_fileWhiteList,
                                               m_fileBlackList);
}

bool LeafStructure::hasMoreLocations() const
{
    return m_walker && m_walker->hasNext();
}

StructureLocation LeafStructure::nextLocation()
{
    // Before beginLocations there is no walker, and the result is an empty location. The end of
    // the walk is not tested here, so ask hasMoreLocations first.
    if (!m_walker)
        return StructureLocation();
    return StructureLocation(StructurePtr(this), m_walker->next());
}

void LeafStructure::setFileLists(const QStringList &fileWhiteList, const QStringList &fileBlackList,
                                 const QStringList &directoryBlackList)
{
    m_fileWhiteList = fileWhiteList;
    m_fileBlackList = fileBlackList;
    m_directoryBlackList = directoryBlackList;
}

QVariant LeafStructure::toJson() const
{
    // Empty lists are left out, and fromJson keeps a list whose key is absent. The recursion depth
    // is not written: it comes from the constructor that the restored type uses.
    QVariantMap map = Structure::toJson().toMap();
    if (!m_fileWhiteList.isEmpty())
        map.insert(QStringLiteral("file_white_list"), m_fileWhiteList);
    if (!m_fileBlackList.isEmpty())
        map.insert(QStringLiteral("file_black_list"), m_fileBlackList);
    if (!m_directoryBlackList.isEmpty())
        map.insert(QStringLiteral("directory_black_list"), m_directoryBlackList);
    return map;
}

bool LeafStructure::fromJson(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    if (map.contains(QStringLiteral("file_white_list")))
        m_fileWhiteList = map.value(QStringLiteral("file_white_list")).toStringList();
    if (map.contains(QStringLiteral("file_black_list")))
        m_fileBlackList = map.value(QStringLiteral("file_black_list")).toStringList();
    if (map.contains(QStringLiteral("directory_black_list")))
        m_directoryBlackList = map.value(QStringLiteral("directory_black_list")).toStringList();
    return Structure::fromJson(json);
}

QString LeafStructure::typeName() const
{
    return QStringLiteral("LeafStructure");
}

QStringList LeafStructure::fileNames(const QDir &folder, const QStringList &filters, bool sorted)
{
    // The filters go on a copy, so the caller's folder keeps its own settings.
    QDir copy(folder);
    copy.setNameFilters(filters);
    copy.setFilter(QDir::Files);
    copy.setSorting(sorted ? QDir::Name | QDir::IgnoreCase : QDir::Unsorted);
    return copy.entryList();
}

QStringList LeafStructure::folderNames(const QDir &folder, const QStringList &filters, bool sorted)
{
    QDir copy(folder);
    copy.setNameFilters(filters);
    copy.setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    copy.setSorting(sorted ? QDir::Name | QDir::IgnoreCase : QDir::Unsorted);
    return copy.entryList();
}

bool LeafStructure::holdsFile(const QDir &folder, const QStringList &filters)
{
    // Order does not matter for a yes or no, so the sort is skipped.
    return folder.exists() && !fileNames(folder, filters, false).isEmpty();
}

QDir LeafStructure::enterExisting(const QDir &folder, const QStringList &steps)
{
    QDir result(folder);
    // Each step is tried by itself, and a failing one does not end the loop. The boundary is the
    // starting folder, not the place reached so far.
    for (const QString &step : steps)
        enterInside(result, {step}, folder);
    return result;
}

bool LeafStructure::enterAll(QDir &folder, const QStringList &steps)
{
    // The copy holds the boundary at the starting point while the steps move the folder itself.
    return enterInside(folder, steps, QDir(folder));
}
