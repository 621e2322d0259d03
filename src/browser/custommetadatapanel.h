#pragma once

#include "assets/asset.h"

#include <QWidget>

#include <functional>

class CustomUIStackedWidget;

namespace Kelm {
class CustomConfiguration;
}

namespace CustomMetaData {

//! The custom field values of one asset: every asset field of the current
//! metadata template in the template's groups, each with the editor the
//! custom-field factory makes. Edits go to the live asset at once, and only
//! for a user with the right to write metadata; changes from elsewhere reload
//! the editors; required fields left empty carry a warning.
class Panel : public QWidget
{
    Q_OBJECT

public:
    explicit Panel(QWidget *parent = nullptr, bool readOnly = false,
                   Qt::LayoutDirection direction = Qt::LeftToRight);
    ~Panel() override;

    QList<CustomUIStackedWidget *> editors() const;
    //! Where the template comes from (the registry's current one by default).
    using TemplateSource = std::function<Kelm::CustomConfiguration()>;
    static void setTemplateSource(TemplateSource source);

public slots:
    void setAsset(Kelm::AssetPtr asset);

private:
    class PanelPrivate;
    PanelPrivate *d;
};

} // namespace CustomMetaData
