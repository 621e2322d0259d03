/*
 * Links to the target under its own file name inside a fresh temporary folder; when the folder or
 * the link cannot be made, a warning is logged and linkPath() stays empty.
 */
#include "util/linkfile.h"

#include <QDebug>
#include <QFileInfo>

LinkFile::LinkFile(const QString &target)
{
    if (!m_directory.isValid()) {
        qWarning() << "LinkFile error: unable to create temporary link directory";
        return;
    }
    const QString link = QStringLiteral("%1/%2").arg(m_directory.path(), QFileInfo(target).fileName());
    // A relative target would be resolved against the link's own folder.
    if (createSymbolicLink(QFileInfo(target).absoluteFilePath(), link))
        m_linkPath = link;
    else
        qWarning() << "LinkFile error: unable to create link" << link;
}

LinkFile::~LinkFile() = default;
