/*
 * Holds the filter's settings and hands them, row by row, to the project model, which decides what
 * is shown. setFilter stores all four settings before it has the rows tested again, and sorting
 * reads only the roles the model offers.
 */
#include "projects/projectsortmodel_p.h"

#include "projects/projectmodel.h"

ProjectSortModel::ProjectSortModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void ProjectSortModel::setFilter(const QString &text, bool sequences, bool clips, bool media)
{
    m_text = text;
    m_sequences = sequences;
    m_clips = clips;
    m_media = media;
    invalidateFilter();
}

bool ProjectSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftFolder = left.data(ProjectModel::IsFolderRole).toBool();
    const bool rightFolder = right.data(ProjectModel::IsFolderRole).toBool();
    if (leftFolder != rightFolder)
        return leftFolder;
    return QString::localeAwareCompare(left.data().toString(), right.data().toString()) < 0;
}

bool ProjectSortModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *model = qobject_cast<const ProjectModel *>(sourceModel());
    // With another kind of source model no row is shown, as the test is the project model's own.
    if (!model)
        return false;
    return model->matchesFilter(model->index(sourceRow, 0, sourceParent), m_text, m_sequences, m_clips, m_media);
}

bool ProjectSortModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}
