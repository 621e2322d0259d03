/*
 * Builds the delete dialog and steers it: choosing a grouping reads the copies and locks on a
 * worker, the result becomes a new tree model, and the ticked items of that model become the
 * records a DeleteRun works through. What the user may do depends on three things: whether a read
 * is under way, whether the server lists are still pending, and whether the run is active.
 * showServerListsState() derives the hint text and the enabled state of the tree and the Delete
 * button from them, so it follows each change of the first two.
 */
#include "delete/assetdeletedialog.h"

#include "delete/assetdeletemodel.h"
#include "delete/assetdeleteworker.h"
#include "delete/deleteenvironment.h"
#include "delete/deleteentries.h"
#include "delete/deleterun.h"
#include "util/offguithread.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeView>

#include <algorithm>

// A child of the dialog, so Qt deletes it along with the dialog, whose own destructor needs no
// delete. It also serves as the context object of the connections and of the worker's result.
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
        // The ids are the view types of the model, so a click on a button hands onGroupClicked()
        // the view type directly. QT_TR_NOOP only marks the texts for translation; tr() in the
        // loop translates them.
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
        // Names the servers of backups: read after the dialog opens, so that a
        // silent archive or storage server never holds it shut.
        serverLists = new QLabel(dialog);
        serverLists->setObjectName(QStringLiteral("serverLists_label"));
        serverLists->setWordWrap(true);
        serverLists->setTextFormat(Qt::PlainText);
        serverLists->hide();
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
        // Otherwise Cancel would become the default button while it has the focus, and Enter would
        // press it.
        cancel->setAutoDefault(false);
        auto *buttonRow = new QHBoxLayout;
        buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        buttonRow->addWidget(ok);
        buttonRow->addWidget(cancel);
        layout->addLayout(groupRow);
        layout->addWidget(serverLists);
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
        // Started last, since the callback uses the widgets and members set up above.
        setup.readServerLists(this, [this] { onServerListsArrived(); });
    }

    // Bit 2 of the status flags marks an asset with backups, and one such asset is enough. The
    // ticks in the tree play no part.
    bool showsBackups() const
    {
        return std::any_of(entries.begin(), entries.end(),
                           [](const DeletableAsset &asset) { return asset.statusFlags() & 2; });
    }

    //! The lists only name the servers of backups: without backups nothing waits for them.
    void showServerListsState()
    {
        const DeleteContext &context = setup.rules().context();
        const bool waiting = showsBackups() && context.serverListsPending;
        // Failures are reported only once no list is pending, so waiting and failed are never both
        // true.
        const bool failed = showsBackups() && !context.serverListsPending && !context.serverListFailures.isEmpty();
        QStringList lines;
        if (waiting) {
            lines << tr("Reading the names of the backup servers from the archive and storage "
                        "servers... Backups can be chosen once they are in.");
        } else if (failed) {
            lines << tr("Warning: could not read %1. Backups are listed without the names of "
                        "their servers.")
                         .arg(context.serverListFailures.join(tr("; ")));
        }
        // Asked only when the parts ticked at the start include online files or metadata; later
        // clicks in the tree don't change the answer.
        const QString spaces = (parts & AssetDeleteModel::OnlineFiles) || (parts & AssetDeleteModel::MetaData)
                                   ? setup.rules().missingMediaSpacesWarning(entries)
                                   : QString();
        if (!spaces.isEmpty())
            lines << spaces;
        if (reading)
            lines << tr("Reading the assets' copies and their locks from the database...");
        serverLists->setText(lines.join(QLatin1Char('\n')));
        serverLists->setStyleSheet(failed || !spaces.isEmpty() ? QStringLiteral("color: #b00020; font-weight: bold;")
                                                               : QString());
        serverLists->setVisible(!lines.isEmpty());
        // Ticks made now would be lost when the tree is built again with the names;
        // nothing is deleted from a tree still being read.
        tree->setEnabled(!waiting && !reading);
        ok->setEnabled(!waiting && !reading && !run.isRunning());
    }

    // The lists bring the names for the backup groups, so the tree is built again. A read under
    // way is started over too, because it works on a copy of the rules taken before the names came
    // in. During a run the tree is left as it is.
    void onServerListsArrived()
    {
        if ((model || reading) && showsBackups() && !run.isRunning())
            onGroupClicked(group.checkedId());
        showServerListsState();
    }

    //! The locks and media spaces are read on a worker (the database may be slow
    //! or silent); only the latest view's result is shown, none after the dialog closed.
    void onGroupClicked(int viewType)
    {
        // The view lets go of the model before it is deleted. Until install() sets a new one, the
        // null pointer makes onOK() and onCheckAll() return at once.
        tree->setModel(nullptr);
        delete model;
        model = nullptr;
        // setChecked() doesn't emit idClicked, so calls from setAssets() and
        // onServerListsArrived() don't come back here through the button.
        if (QAbstractButton *button = group.button(viewType))
            button->setChecked(true);
        reading = true;
        // Two quick clicks give builds 1 and 2: when the result of 1 arrives, builds is already 2
        // and the result is dropped, whichever read ends first.
        const int build = ++builds;
        // The worker gets copies, so it doesn't touch members that the dialog may change during
        // the read.
        const QList<DeletableAsset> assets = entries;
        const DeleteRules rules = setup.rules();
        // The rules' copy points at the dialog's lock table: the worker holds it
        // alive for a read that outlasts the dialog.
        const std::shared_ptr<ArchiveLocks> locks = setup.locks();
        // Only prepare() runs on the worker. The model has this object as its parent and is
        // therefore created in the callback.
        Util::runOffThread<std::shared_ptr<const DeleteEntries>>(
            this, [assets, rules, locks] { return AssetDeleteModel::prepare(assets, rules); },
            [this, build, assets, viewType](const std::shared_ptr<const DeleteEntries> &prepared) {
                if (build == builds)
                    install(new AssetDeleteModel(assets, prepared, viewType, parts, this));
            });
        showServerListsState();
    }

    // Gets only the model of the latest build, which ends the reading state; the model belongs to
    // this object through its parent.
    void install(AssetDeleteModel *built)
    {
        reading = false;
        model = built;
        tree->setModel(model);
        // The widths are set for each model anew, because the header loses its sections while the
        // tree has no model.
        tree->header()->resizeSection(0, 400);
        tree->header()->resizeSection(1, 80);
        tree->header()->resizeSection(2, 60);
        showServerListsState();
    }

    void onCheckAll(int state)
    {
        // A partially checked box asks for neither all nor none, so there is nothing to pass on.
        if (!model || state == Qt::PartiallyChecked)
            return;
        model->setAllChecked(state == Qt::Checked);
    }

    // The records are taken from the ticks once. The same list is shown for confirmation and then
    // given to the run, so the question and the deletion cover the same items.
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
        // An earlier run may have left the button as "Done" or "Close".
        cancel->setText(tr("Cancel"));
        progress->setRange(0, records.size());
        progress->setValue(0);
        progress->show();
        run.start(records);
    }

    // When idle, the button closes the dialog with accept(), whatever its text says. During a run
    // the dialog stays open and the run is told to stop; onFinished() then changes the button's
    // text.
    void onCancel()
    {
        qDebug() << "Cancel";
        if (!run.isRunning())
            dialog->accept();
        run.stop();
    }

    void onFinished()
    {
        // Repeats the conditions of showServerListsState() except for the run, which has just
        // finished.
        ok->setEnabled(!reading && (!setup.rules().context().serverListsPending || !showsBackups()));
        cancel->setEnabled(true);
        // "Done" says that every record asked for is gone.
        cancel->setText(run.deletedAll() ? tr("Done") : tr("Close"));
        progress->hide();
    }

    AssetDeleteDialog *dialog;
    // Declared ahead of run, which is given pointers to its services and rules: members are
    // destroyed in reverse order, so the run goes first.
    DeleteSetup setup;
    DeleteRun run;
    QButtonGroup group;
    QTreeView *tree = nullptr;
    QLabel *serverLists = nullptr;
    QCheckBox *selectAll = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    // Null before the first setAssets() and while a read is under way.
    AssetDeleteModel *model = nullptr;
    //! The tree's entries are being read; builds counts the reads begun, the last one is shown.
    bool reading = false;
    int builds = 0;
    QList<DeletableAsset> entries;
    // Bit set of the model's parts whose items start out ticked; setAssets() replaces it.
    int parts = 15;
};

AssetDeleteDialog::AssetDeleteDialog(QWidget *parent, const DeleteEnvironment *environment)
    : QDialog(parent), d(new AssetDeleteDialogPrivate(this, environment))
{
}

AssetDeleteDialog::~AssetDeleteDialog() = default;

// Returning without QDialog::reject() keeps the dialog open even after the run has stopped;
// closing it then takes another Escape or click.
void AssetDeleteDialog::reject()
{
    if (d->run.isRunning()) {
        d->run.stop();
        return;
    }
    QDialog::reject();
}

// Entries and parts are stored first: onGroupClicked() copies the entries at once, and the model
// is later built with the parts. It also checks the button that matches viewType.
void AssetDeleteDialog::setAssets(const QList<DeletableAsset> &entries, int viewType, int parts)
{
    d->entries = entries;
    d->parts = parts;
    d->onGroupClicked(viewType);
}
