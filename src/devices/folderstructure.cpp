#include "devices/folderstructure.h"

#include "devices/structureasset.h"

#include <QDebug>

FolderStructure::FolderStructure(const QDir &root) : LeafStructure(root, 0)
{
    qDebug() << "FolderStructure:" << root.canonicalPath();
}

// A folder stays a folder when rebuilt: its sub-folders are no part of it.
FolderStructure::FolderStructure() : LeafStructure(QDir(), 0) {}

FolderStructure::~FolderStructure()
{
    qDebug() << "~FolderStructure:" << rootDirectory().canonicalPath();
}

Structure::Description FolderStructure::description() const
{
    return simpleDescription(rootDirectory().canonicalPath());
}

StructureAssetPtr FolderStructure::assetForLocation(const StructureLocation &location) const
{
    return StructureAssetPtr(new SingleFileStructureAsset(location));
}
