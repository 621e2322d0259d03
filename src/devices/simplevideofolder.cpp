/*
 * Tests for clips by listing the subclass's folder through its own filters, without descending
 * into subfolders.
 */
#include "devices/simplevideofolder.h"

SimpleVideoFolder::~SimpleVideoFolder() = default;

bool SimpleVideoFolder::hasVideoFiles() const
{
    QDir folder = videoFolder();
    if (!folder.exists())
        return false;
    folder.setNameFilters(videoFileFilters());
    folder.setFilter(QDir::Files);
    folder.setSorting(QDir::Unsorted);
    return !folder.entryList().isEmpty();
}
