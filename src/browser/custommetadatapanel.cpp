/*
 * Builds a grid of editors from the metadata template and keeps them in step with one asset.
 * rebuild makes the widgets group by group and ends in reload, which fills in the values and has
 * updateWarnings mark the required fields that are empty. An edit runs from an editor's
 * valueChanged through onCustomFieldEdited to the asset; a change of the asset comes back through
 * onAssetChanged to reload. A new template or a new asset discards all editors and builds them
 * again, so pointers from editors() do not outlive either.
 */
#include "browser/custommetadatapanel.h"

#include "browser/assetview.h"
#include "browser/custommetadatapanel_p.h"
#include "data/assetdata.h"
#include "data/userdata.h"
#include "widgets/customui/customconfiguration.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/customuistackedwidget.h"
#include "widgets/kelmsignals.h"
#include "widgets/warningicon.h"
#include "widgets/windowutils.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace CustomMetaData {

namespace {

Kelm::CustomConfiguration registryTemplate()
{
    return CustomUI::instance()->currentTemplate();
}

// One source serves all panels. As a local static it is made on first use, whatever the order in
// which other statics are initialised.
Panel::TemplateSource &templateSource()
{
    static Panel::TemplateSource source = registryTemplate;
    return source;
}

} // namespace

void Panel::setTemplateSource(TemplateSource source)
{
    // An empty function brings the registry's template back. Panels already built keep their
    // editors until their next rebuild.
    templateSource() = source ? std::move(source) : TemplateSource(registryTemplate);
}

// Being a QObject child of the panel, this object is deleted with it, which is why Panel's
// destructor has nothing to do.
Panel::PanelPrivate::PanelPrivate(Panel *q, bool readOnly, Qt::LayoutDirection direction)
    : QObject(q), readOnly(readOnly), panelWidget(new QWidget(q)), layoutDirection(direction),
      statusLabel(new QLabel(q)), grid(new QGridLayout(panelWidget))
{
    auto *outer = new QVBoxLayout(q);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(statusLabel);
    outer->addWidget(panelWidget);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &PanelPrivate::onTemplateChanged);
}

bool Panel::PanelPrivate::editable() const
{
    // Without the right to write metadata the values are shown, never sent.
    return !readOnly && hasValidAsset() && AssetView::hasFeatures(Kelm::MetaDataWritesFeature);
}

void Panel::PanelPrivate::rebuild()
{
    qDeleteAll(editors);
    editors.clear();
    qDeleteAll(labels);
    labels.clear();
    // The keys of this map are the editors just deleted; left in place, updateWarnings would
    // follow dangling pointers.
    warnings.clear();
    WindowUtils::emptyLayout(grid);
    statusLabel->setText(QString());
    statusLabel->hide();

    const Kelm::CustomConfiguration current = templateSource()();
    QList<Kelm::CustomMetaDataFieldData> fields;
    QList<Kelm::CustomMetaDataUIGroupData> groups;
    if (current.isValid()) {
        fields = current.fieldsExtending(Kelm::CustomMetaDataField::Assets);
        groups = current.groups();
    }
    if (!fields.isEmpty()) {
        for (const Kelm::CustomMetaDataUIGroupData &group : Kelm::CustomMetaDataUIGroupData::fieldsByGroup(fields, groups))
            addGroup(group);
    }
    // Cells that no group covers get an expanding spacer, so that the groups share the room with
    // the gaps of the template's layout. A cell inside a group's span counts as taken, since
    // itemAtPosition finds spanning items too.
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (grid->itemAtPosition(row, column))
                qDebug() << "item at" << row << column;
            else
                grid->addItem(new QSpacerItem(100, 100, QSizePolicy::Expanding, QSizePolicy::Expanding), row, column);
        }
    }
    reload();
    panelWidget->setVisible(!editors.isEmpty());
    panelWidget->setLayoutDirection(layoutDirection);
}

void Panel::PanelPrivate::addGroup(const Kelm::CustomMetaDataUIGroupData &group)
{
    auto *groupGrid = new QGridLayout;
    groupGrid->setSpacing(6);
    auto *header = new QLabel(group.name(), panelWidget);
    header->setObjectName(QStringLiteral("group_header"));
    groupGrid->addWidget(header, 0, 0, 1, 2);
    labels << header;

    bool hasTable = false;
    int rowCounter = -1;
    int pair = -1;
    for (const Kelm::CustomMetaDataFieldData &definition : group.fields()) {
        const class Kelm::CustomField customField(definition);
        CustomUIStackedWidget *editor = CustomUI::createStackedWidget(customField, editorOption);
        if (!editor) {
            qWarning() << "CustomMetaDataPage::addCustomFieldGroup - no widget for custom field" << definition.name();
            // Skipping here, before the counters move, means a field without an editor leaves no
            // hole in the grid.
            continue;
        }
        editor->setParent(panelWidget);
        const bool table = definition.type() == QVariant::Map;
        hasTable = hasTable || table;
        editor->setSizePolicy(QSizePolicy::Minimum, table ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum);
        editor->setMinimumHeight(16);

        const int r = qMax(0, definition.groupRow());
        const int c = qMax(0, definition.groupColumn());
        // Fields are placed by running counters; the template's numbers merely decide when a new
        // row starts. For fields at (0,0), (0,1) and (1,0): the first differs from row -1 and
        // opens row 0 with pair 0, the second stays in row 0 as pair 1, the third opens row 1 with
        // pair 0. The sum is 0 when a second field claims (0,0) right after the first, and that
        // one gets a new row as well.
        if (r + c + pair + rowCounter == 0 || r != rowCounter) {
            ++rowCounter;
            pair = 0;
        } else {
            ++pair;
        }
        // Row 0 of the group holds the header. Each pair takes two columns, label then editor, so
        // pair 1 uses columns 2 and 3; a field without a label leaves its label column empty and
        // the editors stay aligned.
        const int gridRow = rowCounter + 1;
        if (definition.groupShowLabel()) {
            const QString text = layoutDirection == Qt::RightToLeft ? QStringLiteral(":%1") : QStringLiteral("%1:");
            auto *label = new QLabel(text.arg(definition.name()), panelWidget);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            groupGrid->addWidget(label, gridRow, 2 * pair);
            labels << label;
        }
        groupGrid->addWidget(editor, gridRow, 2 * pair + 1);
        editor->setReadOnly(!editable());
        connect(editor, &CustomUIStackedWidget::valueChanged, this, &PanelPrivate::onCustomFieldEdited);
        editors << editor;
        if (definition.requiredField()) {
            auto *icon = new WarningIcon(editor->label() ? static_cast<QWidget *>(editor->label()) : editor);
            icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            warnings.insert(editor, icon);
        }
    }
    auto *block = new QVBoxLayout;
    block->addLayout(groupGrid);
    // Next to a table the spacer gives up its claim to extra height, so that the table grows
    // instead.
    block->addItem(new QSpacerItem(0, 0, QSizePolicy::MinimumExpanding,
                                   hasTable ? QSizePolicy::Minimum : QSizePolicy::MinimumExpanding));
    const Kelm::CustomMetaDataUIGroupData::Cell cell = group.cell();
    grid->addLayout(block, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
}

void Panel::PanelPrivate::reload()
{
    // Setting a value below may emit valueChanged, which would send the asset's own value back to
    // it as an edit. Disconnecting also removes the connection addGroup made, so each editor has
    // exactly one again after the last loop.
    for (CustomUIStackedWidget *editor : qAsConst(editors))
        disconnect(editor, &CustomUIStackedWidget::valueChanged, this, &PanelPrivate::onCustomFieldEdited);
    for (CustomUIStackedWidget *editor : qAsConst(editors)) {
        // Without a valid asset or its data, the editor is given an invalid QVariant rather than
        // keeping the previous asset's value.
        const QVariant value = hasValidAsset() && asset->assetData()
            ? asset->assetData()->customValue(editor->field().dbKey())
            : QVariant();
        editor->setValue(value);
    }
    updateWarnings();
    for (CustomUIStackedWidget *editor : qAsConst(editors))
        connect(editor, &CustomUIStackedWidget::valueChanged, this, &PanelPrivate::onCustomFieldEdited);
}

void Panel::PanelPrivate::updateWarnings()
{
    for (auto it = warnings.cbegin(); it != warnings.cend(); ++it) {
        CustomUIStackedWidget *editor = it.key();
        const auto field = editor->field();
        // With no asset there is nothing to complete, so no field is marked.
        bool filled = true;
        if (hasValidAsset() && asset->assetData())
            filled = field.data().hasValue(asset->assetData()->customValue(field.dbKey()));
        it.value()->setMessage(filled ? QString() : tr("Required field has not been completed"));
        if (!editor->label()) {
            editor->setProperty("attention", !filled);
            // A changed dynamic property does not restyle a widget by itself; setting a style
            // sheet makes Qt polish it again, so that rules depending on "attention" are evaluated
            // anew.
            editor->setStyleSheet(QStringLiteral("foo"));
        }
    }
}

void Panel::PanelPrivate::onCustomFieldEdited()
{
    qDebug() << "\ncustomFieldEdited:";
    // sender() is null when the slot is called directly instead of through a signal; nothing is
    // written then.
    auto *editor = qobject_cast<CustomUIStackedWidget *>(sender());
    if (!editor)
        return;
    // The right to write is asked again at the moment of the edit, since it may have changed after
    // the editor got its read-only state.
    if (editors.contains(editor) && editable()) {
        const auto field = editor->field();
        qDebug() << "field:" << field.name() << "value:" << editor->value();
        asset->setCustomValue(field.dbKey(), editor->value(), Kelm::SourceSendNow);
    }
    updateWarnings();
}

void Panel::PanelPrivate::onAssetChanged(Kelm::Field)
{
    reload();
}

void Panel::PanelPrivate::onTemplateChanged()
{
    rebuild();
}

Panel::Panel(QWidget *parent, bool readOnly, Qt::LayoutDirection direction)
    : QWidget(parent), d(new PanelPrivate(this, readOnly, direction))
{
    d->rebuild();
}

Panel::~Panel() = default;

QList<CustomUIStackedWidget *> Panel::editors() const
{
    return d->editors;
}

void Panel::setAsset(Kelm::AssetPtr asset)
{
    // The old asset is disconnected while d still points to it; otherwise its changes would go on
    // reloading a panel that shows another one.
    if (d->asset)
        d->asset->disconnectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    d->asset = asset;
    if (d->asset)
        d->asset->connectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    // The asset has to be in place before this call, because addGroup and reload both read it
    // through hasValidAsset.
    d->rebuild();
    for (CustomUIStackedWidget *editor : qAsConst(d->editors))
        editor->setReadOnly(!d->editable());
    d->reload();
}

} // namespace CustomMetaData
