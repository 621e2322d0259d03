/*
 * Holds one function for the AAF import and one for the metadata export, shared by the whole
 * program. Setting replaces the function; running calls it directly, or warns and returns false
 * while it is empty.
 */
#include "widgets/projecthandovers.h"

#include <QDebug>

namespace {

ProjectHandOvers::AafImport &aafImport()
{
    // Built on first use, so registering works even during static initialisation.
    static ProjectHandOvers::AafImport import;
    return import;
}

ProjectHandOvers::MetadataExport &metadataExport()
{
    static ProjectHandOvers::MetadataExport exporter;
    return exporter;
}

} // namespace

namespace ProjectHandOvers {

void setAafImport(const AafImport &import)
{
    aafImport() = import;
}

bool runAafImport(const QString &path, const Kelm::ProjectData &project)
{
    if (!aafImport()) {
        qWarning() << "ProjectHandOvers: no AAF import available for" << path;
        return false;
    }
    aafImport()(path, project);
    // True means the import was called; its outcome is not reported.
    return true;
}

void setMetadataExport(const MetadataExport &exporter)
{
    metadataExport() = exporter;
}

bool runMetadataExport(const ExportRecords &records)
{
    if (!metadataExport()) {
        qWarning() << "ProjectHandOvers: no metadata export available";
        return false;
    }
    metadataExport()(records);
    return true;
}

} // namespace ProjectHandOvers
