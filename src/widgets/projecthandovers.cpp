#include "widgets/projecthandovers.h"

#include <QDebug>

namespace {

ProjectHandOvers::AafImport &aafImport()
{
    static ProjectHandOvers::AafImport import;
    return import;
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
    return true;
}

} // namespace ProjectHandOvers
