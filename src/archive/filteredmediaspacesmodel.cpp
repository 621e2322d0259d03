/*
 * Narrows the media-space tree: setFilter() splits the typed text and keeps it with the two
 * switches, and filterAcceptsRow() passes all four to the row's item, which decides.
 */
#include "archive/filteredmediaspacesmodel.h"

#include "archive/mediaspaceitem.h"
#include "archive/mediaspacesmodel.h"

void FilteredMediaSpacesModel::setFilter(const QString &text, bool showOnline, bool showAssetGroups)
{
    // "a:b" gives type "a" and name "b"; "b" alone gives only a name; "a:b:c" has three parts and
    // leaves both texts empty.
    const QStringList parts = text.split(QLatin1Char(':'));
    m_type.clear();
    m_name.clear();
    if (parts.size() == 2) {
        m_type = parts.at(0);
        m_name = parts.at(1);
    } else if (parts.size() == 1) {
        m_name = parts.at(0);
    }
    m_showOnline = showOnline;
    m_showAssetGroups = showAssetGroups;
    invalidateFilter();
}

bool FilteredMediaSpacesModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *model = qobject_cast<const MediaSpacesModel *>(sourceModel());
    if (!model)
        return false;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);
    return model->itemAt(index)->accepts(m_type, m_name, m_showOnline, m_showAssetGroups);
}
