/*
 * Holds the widgets, the shown asset and the slots behind Panel; the constructor makes just the
 * frame, and rebuild has to follow to create editors.
 */
#pragma once

#include "browser/custommetadatapanel.h"
#include "database/field.h"

#include <QMap>
#include <QObject>

class QGridLayout;
class QLabel;
class WarningIcon;

namespace Kelm {
class CustomMetaDataUIGroupData;
}

namespace CustomMetaData {

class Panel::PanelPrivate : public QObject
{
    Q_OBJECT

public:
    PanelPrivate(Panel *q, bool readOnly, Qt::LayoutDirection direction);

    void rebuild();
    void addGroup(const Kelm::CustomMetaDataUIGroupData &group);
    void reload();
    void updateWarnings();
    bool editable() const;
    bool hasValidAsset() const { return asset && asset->isValid(); }

    bool readOnly;
    // Must stay declared before grid: members are initialised in declaration order, and grid is
    // constructed on this widget.
    QWidget *panelWidget;
    Qt::LayoutDirection layoutDirection;
    bool editorOption = false;
    Kelm::AssetPtr asset;
    QList<CustomUIStackedWidget *> editors;
    QList<QLabel *> labels;
    // Has entries for required fields only, and is emptied together with editors.
    QMap<CustomUIStackedWidget *, WarningIcon *> warnings;
    QLabel *statusLabel;
    QGridLayout *grid;

public slots:
    void onCustomFieldEdited();
    void onAssetChanged(Kelm::Field field);
    void onTemplateChanged();
};

} // namespace CustomMetaData
