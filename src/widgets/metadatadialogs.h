#pragma once

#include <QVariantList>

class QWidget;

namespace AssetIO {

//! Where the media views and panels open the metadata import, update and
//! export dialogs of the import/export subsystem, a later layer. It registers
//! itself at start-up; until then nothing is opened. Each asset is a QVariant
//! holding the live asset's shared pointer (Kelm::AssetPtr).
class MetadataDialogs
{
public:
    virtual ~MetadataDialogs() = default;
    //! The import dialog for the assets; what the user accepts is written to
    //! the live assets.
    virtual void importMetadata(const QVariantList &assets, QWidget *parent) = 0;
    //! The batch update dialog for the assets.
    virtual void updateMetadata(const QVariantList &assets, QWidget *parent) = 0;
    //! The export dialog with the assets' list and their log entries and
    //! markers, its file named after \a baseName.
    virtual void exportMetadata(const QVariantList &assets, const QString &baseName, QWidget *parent) = 0;

    //! The registered dialogs, or null. Not owned.
    static MetadataDialogs *instance();
    static void setInstance(MetadataDialogs *dialogs);
};

} // namespace AssetIO
