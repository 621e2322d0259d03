#include "delete/assetdeletedialog.h"

#include "delete/assetdeletemodel.h"
#include "delete/assetdeleteworker.h"
#include "delete/deleteenvironment.h"
#include "delete/deleterun.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeView>

class AssetDeleteDialog::AssetDeleteDialogPrivate : public QObject
{
public:
    AssetDeleteDialogPrivate(AssetDeleteDialog *dialog, const DeleteEnvironment *environment)
        : QObject(dialog), dialog(dialog), setup(environment), run(this), group(this)
    {
        dialog->resize(660, 720);
        dialog->setWindowTitle(tr("Delete Assets"));
        auto *layout = new QVBoxLayout(dialog);
        layout->setObjectName(QStringLiteral("verticalLayout"));
        auto *groupRow = new QHBoxLayout;
        const struct
        {
            const char *name;
            const char *text;
            int id;
        } buttons[] = {{"type_button", QT_TR_NOOP("Type"), AssetDeleteModel::TypeView},
                       {"location_button", QT_TR_NOOP("Location"), AssetDeleteModel::LocationView},
                       {"NLE_button", QT_TR_NOOP("NLE"), AssetDeleteModel::NLEView},
                       {"clip_button", QT_TR_NOOP("Clip"), AssetDeleteModel::ClipView}};
        for (const auto &b : buttons) {
            auto *button = new QPushButton(tr(b.text), dialog);
            button->setObjectName(QLatin1String(b.name));
            button->setCheckable(true);
            group.addButton(button, b.id);
            groupRow->addWidget(button);
        }
        group.setExclusive(true);
        tree = new QTreeView(dialog);
        tree->setObjectName(QStringLiteral("treeView"));
        tree->header()->setSectionsMovable(true);
        selectAll = new QCheckBox(tree->header());
        selectAll->setObjectName(QStringLiteral("selectAll_checkBox"));
        progress = new QProgressBar(dialog);
        progress->setObjectName(QStringLiteral("progressBar"));
        progress->setMinimumHeight(20);
        auto *progressRow = new QHBoxLayout;
        progressRow->addWidget(progress);
        progressRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
        ok = new QPushButton(tr("Delete"), dialog);
        ok->setObjectName(QStringLiteral("ok_button"));
        ok->setAutoDefault(false);
        ok->setDefault(true);
        cancel = new QPushButton(tr("Cancel"), dialog);
        cancel->setObjectName(QStringLiteral("cancel_button"));
        cancel->setAutoDefault(false);
        auto *buttonRow = new QHBoxLayout;
        buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        buttonRow->addWidget(ok);
        buttonRow->addWidget(cancel);
        layout->addLayout(groupRow);
        layout->addWidget(tree);
        layout->addLayout(progressRow);
        layout->addLayout(buttonRow);
        progress->hide();

        run.setEnvironment(&setup.services(), &setup.rules());
        connect(selectAll, &QCheckBox::stateChanged, this, [this](int state) { onCheckAll(state); });
        connect(ok, &QPushButton::clicked, this, [this] { onOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { onCancel(); });
        connect(&group, &QButtonGroup::idClicked, this, [this](int id) { onGroupClicked(id); });
        connect(&run, &DeleteRun::recordDone, progress, &QProgressBar::setValue);
        connect(&run, &DeleteRun::finished, this, [this] { onFinished(); });
    }

    void onGroupClicked(int viewType)
    {
        tree->setModel(nullptr);
        delete model;
        model = new AssetDeleteModel(entries, viewType, parts, setup.rules(), this);
        tree->setModel(model);
        tree->header()->resizeSection(0, 400);
        tree->header()->resizeSection(1, 80);
        tree->header()->resizeSection(2, 60);
        if (QAbstractButton *button = group.button(viewType))
            button->setChecked(true);
    }

    void onCheckAll(int state)
    {
        if (!model || state == Qt::PartiallyChecked)
            return;
        model->setAllChecked(state == Qt::Checked);
    }

    void onOK()
    {
        qDebug() << "OK";
        if (!model)
            return;
        const AssetDeleteRecordList records = model->deleteRecords();
        if (records.isEmpty())
            return;
        if (!setup.confirm(AssetDeleteWorker::confirmationText(records)))
            return;
        ok->setEnabled(false);
        cancel->setEnabled(true);
        cancel->setText(tr("Cancel"));
        progress->setRange(0, records.size());
        progress->setValue(0);
        progress->show();
        run.start(records);
    }

    void onCancel()
    {
        qDebug() << "Cancel";
        if (!run.isRunning())
            dialog->accept();
        run.stop();
    }

    void onFinished()
    {
        ok->setEnabled(true);
        cancel->setEnabled(true);
        cancel->setText(tr("Done"));
        progress->hide();
    }

    AssetDeleteDialog *dialog;
    DeleteSetup setup;
    DeleteRun run;
    QButtonGroup group;
    QTreeView *tree = nullptr;
    QCheckBox *selectAll = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    AssetDeleteModel *model = nullptr;
    QList<DeletableAsset> entries;
    int parts = 15;
};

AssetDeleteDialog::AssetDeleteDialog(QWidget *parent, const DeleteEnvironment *environment)
    : QDialog(parent), d(new AssetDeleteDialogPrivate(this, environment))
{
}

AssetDeleteDialog::~AssetDeleteDialog() = default;

void AssetDeleteDialog::setAssets(const QList<DeletableAsset> &entries, int viewType, int parts)
{
    d->entries = entries;
    d->parts = parts;
    d->onGroupClicked(viewType);
}
