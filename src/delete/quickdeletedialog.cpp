/*
 * Shows what is about to be deleted and, once the user agrees, runs the deletion with a progress
 * bar. setAssets builds the records and the summary; onOK hands the records to the run, whose
 * signals move the bar and end in onFinished. The second button stops an active run and otherwise
 * closes the dialog. Escape and the window's close button go through reject, which also only stops
 * a run that is still active.
 */
#include "delete/quickdeletedialog.h"

#include "delete/assetdeleteworker.h"
#include "delete/deleteenvironment.h"
#include "delete/deleterun.h"

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>

class QuickDeleteDialog::QuickDeleteDialogPrivate : public QObject
{
public:
    QuickDeleteDialogPrivate(QuickDeleteDialog *dialog, const DeleteEnvironment *environment)
        : QObject(dialog), dialog(dialog), setup(environment), run(this)
    {
        dialog->resize(440, 230);
        dialog->setWindowTitle(tr("Delete Assets"));
        auto *layout = new QVBoxLayout(dialog);
        layout->setObjectName(QStringLiteral("verticalLayout"));
        title = new QLabel(tr("Confirm Deletion"), dialog);
        title->setObjectName(QStringLiteral("title"));
        QFont font = title->font();
        font.setPointSize(16);
        title->setFont(font);
        title->setAlignment(Qt::AlignCenter);
        title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        summary = new QLabel(QStringLiteral("TextLabel"), dialog);
        summary->setObjectName(QStringLiteral("label_summaary"));
        summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        summary->setWordWrap(true);
        // Plain text makes characters such as < and & appear as they are instead of being read as
        // markup.
        summary->setTextFormat(Qt::PlainText);
        summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
        progress = new QProgressBar(dialog);
        progress->setObjectName(QStringLiteral("progressBar"));
        progress->setMinimumHeight(20);
        auto *progressRow = new QHBoxLayout;
        // The spacer has no width but keeps the row 40 pixels high, so the layout does not jump
        // when the hidden bar appears.
        progressRow->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Minimum));
        progressRow->addWidget(progress);
        ok = new QPushButton(tr("Delete"), dialog);
        ok->setObjectName(QStringLiteral("ok_button"));
        ok->setAutoDefault(false);
        ok->setDefault(true);
        cancel = new QPushButton(tr("Cancel"), dialog);
        cancel->setObjectName(QStringLiteral("cancel_button"));
        // Without this, moving the focus to this button would make it the default; now Return
        // keeps pressing Delete.
        cancel->setAutoDefault(false);
        auto *buttons = new QHBoxLayout;
        buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addWidget(title);
        layout->addWidget(summary);
        layout->addLayout(progressRow);
        layout->addLayout(buttons);
        progress->hide();

        run.setEnvironment(&setup.services(), &setup.rules());
        connect(ok, &QPushButton::clicked, this, [this] { onOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { onCancel(); });
        // The count includes failed records, so three records with one failure still bring the bar
        // to 3 of 3.
        connect(&run, &DeleteRun::recordDone, progress, &QProgressBar::setValue);
        connect(&run, &DeleteRun::finished, this, [this] { onFinished(); });
    }

    void onOK()
    {
        qDebug() << "OK";
        // With nothing to delete no run starts, and the next click on the renamed button closes
        // the dialog.
        if (records.isEmpty()) {
            cancel->setText(tr("Done"));
            return;
        }
        ok->setEnabled(false);
        cancel->setEnabled(true);
        cancel->setText(tr("Cancel"));
        progress->setRange(0, records.size());
        progress->setValue(0);
        progress->show();
        started = true;
        run.start(records);
        // The run holds its own list by now, so clearing this one does not disturb it and the same
        // records cannot be started twice. The bar's range had to be set before, while the size
        // was still known.
        records.clear();
    }

    void onCancel()
    {
        qDebug() << "Cancel";
        // The dialog is accepted whenever no run is active, even if nothing was deleted, so the
        // dialog's result does not tell whether a deletion took place. During a run it stays open,
        // and a further click is needed after the run has ended.
        if (!run.isRunning())
            dialog->accept();
        run.stop();
    }

    // Also reached after a stop. With 2 of 5 records done and none failed, deletedAll compares 2
    // with 5 and the button reads "Close".
    void onFinished()
    {
        ok->setEnabled(false);
        cancel->setEnabled(true);
        // "Done" says that every record asked for is gone.
        cancel->setText(run.deletedAll() ? tr("Done") : tr("Close"));
        progress->hide();
    }

    QuickDeleteDialog *dialog;
    // Must stay declared before run, which keeps pointers to the services and rules in here:
    // members are destroyed in reverse order, so run goes first.
    DeleteSetup setup;
    // Both a member and a QObject child of this object. As a member it is destroyed before the
    // QObject base and leaves the parent's child list, so it is not deleted a second time.
    DeleteRun run;
    QLabel *title = nullptr;
    QLabel *summary = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    AssetDeleteRecordList records;
    bool started = false;
};

QuickDeleteDialog::QuickDeleteDialog(QWidget *parent, const DeleteEnvironment *environment)
    : QDialog(parent), d(new QuickDeleteDialogPrivate(this, environment))
{
}

QuickDeleteDialog::~QuickDeleteDialog() = default;

void QuickDeleteDialog::reject()
{
    // The dialog must stay while a record is being deleted, since the answer comes back to objects
    // it owns. Once the run has finished, a second attempt closes it.
    if (d->run.isRunning()) {
        d->run.stop();
        return;
    }
    QDialog::reject();
}

void QuickDeleteDialog::setAssets(const QList<DeletableAsset> &entries, int mode)
{
    // The records are chosen with the rules as they stand at this call, not when Delete is
    // clicked, and they replace those of an earlier call.
    d->records = AssetDeleteWorker::buildRecords(entries, mode, d->setup.rules());
    QString text = AssetDeleteWorker::confirmationText(d->records);
    // The online copies and the rows depend on the media spaces; proxies and backups do not.
    const bool dependsOnSpaces = mode == AssetDeleteWorker::OnlineMode || mode == AssetDeleteWorker::AllMode
                                 || mode == AssetDeleteWorker::MetadataMode;
    const QString warning = dependsOnSpaces ? d->setup.rules().missingMediaSpacesWarning(entries) : QString();
    if (!warning.isEmpty())
        text += QLatin1Char('\n') + warning;
    d->summary->setText(text);
    d->progress->setRange(0, d->records.size());
}
