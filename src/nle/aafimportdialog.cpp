/*
 * Builds the import dialog, restores and stores its options, and steps it from parsing an AAF file
 * through importing it to closing. setProject starts the parse by timer; a worker thread reads the
 * file, and its finished signal brings the result back to the dialog, where the summary tree is
 * built from it. The number in state decides what the next click on the OK button does, so the
 * same button imports first and closes afterwards. The parsed result, the thread and the progress
 * updater belong to the private object, which must be destroyed while the widgets still exist.
 */
#include "nle/aafimportdialog.h"

#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"
#include "database/smallqueries.h"
#include "database/sqlcapture.h"
#include "database/sqlclip.h"
#include "nle/aafimportdialog_p.h"
#include "nle/aafimportthreadremote.h"
#include "nle/dragclient.h"
#include "nle/progressupdater.h"
#include "services/messages/systemmessagehandler.h"
#include "util/settings.h"
#include "util/utilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The key is built on first use, so it does not depend on the order in which static objects of
// other files are initialised, and the returned reference stays valid until the program exits.
const Settings::Key &group()
{
    static const Settings::Key key("aafimport");
    return key;
}

// Puts an option under the shared group: "relink" becomes the entry "relink" below "aafimport".
// Reading, storing and registering defaults all go through here, so the three cannot drift apart
// in their keys.
Settings::Key option(const char *subKey) { return Settings::Key(group(), Settings::Key(subKey)); }

// The remembered options in the order they are read and stored, with their defaults.
struct OptionSetting
{
    // The name must match the one used in the constructor and in saveSettings; a differing
    // spelling would register a default for an entry that nobody reads.
    const char *subKey;
    bool defaultValue;
};

// registerSettings walks this table, but the constructor and saveSettings name each option again.
// A new option therefore needs an entry in all three places, with the same default here and in the
// constructor.
const OptionSetting optionSettings[] = {
    {"appendmarkers", true}, {"appendlogs", true},    {"addmarkersclips", true},     {"addmarkersseqs", true},
    {"showclips", true},     {"showmarkers", true},   {"showmetadata", true},        {"showsequences", true},
    {"showlogentries", true}, {"relink", false},      {"relink-on-clipname", false}, {"relink-on-filename", false},
};

// The frame is owned by its parent widget. The dynamic property and the object name are what a
// style sheet can select it by, so renaming either can change how the dialog looks.
QFrame *sunkenFrame(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setProperty("kelm-frame", QStringLiteral("sunken"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Creates a widget that its parent owns, so callers keep plain pointers and never delete them. T
// needs a constructor that takes just a parent.
template<typename T>
T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Passing the frame to the constructor installs the layout on it, so the frame owns the layout and
// widgets added later are placed inside that frame.
QVBoxLayout *namedColumn(QWidget *frame, const char *name)
{
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QLatin1String(name));
    return layout;
}

// A column of one option: a label, its check box and the spacers below.
QFrame *optionFrame(QWidget *parent, const char *frameName, const char *layoutName, QLabel *&label,
                    const char *labelName, QCheckBox *&box, const char *boxName, QSizePolicy::Policy fill,
                    int spacers)
{
    // The label and the check box are handed back through the reference parameters, which are the
    // Ui members; the caller still has to put the returned frame into a layout.
    QFrame *frame = sunkenFrame(parent, frameName);
    QVBoxLayout *layout = namedColumn(frame, layoutName);
    label = named<QLabel>(frame, labelName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(label);
    box = named<QCheckBox>(frame, boxName);
    layout->addWidget(box);
    for (int i = 0; i < spacers; ++i)
        layout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, fill));
    return frame;
}

} // namespace

// Creates the widget tree and fills the Ui members; the order of the addWidget and addLayout calls
// is the order on screen from top to bottom. The texts come last through retranslateUi, which
// dereferences the members and so needs all of them to exist.
void AafImportDialogUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("aaf_import_dialog"));
    dialog->resize(727, 499);
    dialog->setProperty("kelm-custom-dialog", QStringLiteral("light"));
    auto *verticalLayout_7 = new QVBoxLayout(dialog);
    verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));

    title = named<QLabel>(dialog, "title");
    QFont font = title->font();
    font.setPointSize(16);
    title->setFont(font);
    title->setTextFormat(Qt::AutoText);
    title->setAlignment(Qt::AlignCenter);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    verticalLayout_7->addWidget(title);

    summary_treeView = named<QTreeView>(dialog, "summary_treeView");
    summary_treeView->header()->setVisible(false);
    // The tree takes the height the option columns leave.
    verticalLayout_7->addWidget(summary_treeView, 1);

    QFrame *frame = sunkenFrame(dialog, "frame");
    auto *gridLayout = new QGridLayout(frame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label_2 = named<QLabel>(frame, "label_2");
    gridLayout->addWidget(label_2, 0, 0);
    // This layout has no parent yet; addLayout below hands it to the grid, which then owns it.
    auto *horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    const QMargins margins = horizontalLayout_3->contentsMargins();
    horizontalLayout_3->setContentsMargins(margins.left(), margins.top(), 0, 0);
    newfolder_checkBox = named<QCheckBox>(frame, "newfolder_checkBox");
    horizontalLayout_3->addWidget(newfolder_checkBox);
    folder_lineEdit = named<QLineEdit>(frame, "folder_lineEdit");
    horizontalLayout_3->addWidget(folder_lineEdit);
    gridLayout->addLayout(horizontalLayout_3, 1, 0);
    verticalLayout_7->addWidget(frame);

    auto *horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));

    QFrame *frame_2 = sunkenFrame(dialog, "frame_2");
    QVBoxLayout *verticalLayout = namedColumn(frame_2, "verticalLayout");
    label = named<QLabel>(frame_2, "label");
    verticalLayout->addWidget(label);
    showMarkersCheckBox = named<QCheckBox>(frame_2, "showMarkersCheckBox");
    verticalLayout->addWidget(showMarkersCheckBox);
    // The group makes Append and Replace exclude each other, and a second group further down does
    // the same for the log entries. The groups belong to the dialog but are not widgets, so they
    // take no place in a layout.
    buttonGroup_2 = new QButtonGroup(dialog);
    buttonGroup_2->setObjectName(QStringLiteral("buttonGroup_2"));
    append_radioButton = named<QRadioButton>(frame_2, "append_radioButton");
    // One button of the group is checked from the start. An exclusive group does not let its
    // checked button be unchecked directly, so from here on one of the two is always chosen.
    append_radioButton->setChecked(true);
    buttonGroup_2->addButton(append_radioButton);
    verticalLayout->addWidget(append_radioButton);
    replace_radioButton = named<QRadioButton>(frame_2, "replace_radioButton");
    buttonGroup_2->addButton(replace_radioButton);
    verticalLayout->addWidget(replace_radioButton);
    addToClipCheckBox = named<QCheckBox>(frame_2, "addToClipCheckBox");
    addToClipCheckBox->setChecked(true);
    verticalLayout->addWidget(addToClipCheckBox);
    addToSeqCheckBox = named<QCheckBox>(frame_2, "addToSeqCheckBox");
    addToSeqCheckBox->setChecked(true);
    verticalLayout->addWidget(addToSeqCheckBox);
    verticalLayout->addItem(new QSpacerItem(96, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_5->addWidget(frame_2);

    auto *verticalLayout_8 = new QVBoxLayout();
    verticalLayout_8->setObjectName(QStringLiteral("verticalLayout_8"));
    QFrame *frame_4 = sunkenFrame(dialog, "frame_4");
    QVBoxLayout *verticalLayout_2 = namedColumn(frame_4, "verticalLayout_2");
    label_5 = named<QLabel>(frame_4, "label_5");
    label_5->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout_2->addWidget(label_5);
    showLogEntriesCheckBox = named<QCheckBox>(frame_4, "showLogEntriesCheckBox");
    verticalLayout_2->addWidget(showLogEntriesCheckBox);
    buttonGroup = new QButtonGroup(dialog);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    logappend_radioButton = named<QRadioButton>(frame_4, "logappend_radioButton");
    logappend_radioButton->setChecked(true);
    buttonGroup->addButton(logappend_radioButton);
    verticalLayout_2->addWidget(logappend_radioButton);
    logreplace_radioButton = named<QRadioButton>(frame_4, "logreplace_radioButton");
    buttonGroup->addButton(logreplace_radioButton);
    verticalLayout_2->addWidget(logreplace_radioButton);
    // raise() changes only the stacking order among the siblings in this frame; their positions
    // still come from the layout.
    logappend_radioButton->raise();
    label_5->raise();
    logreplace_radioButton->raise();
    showLogEntriesCheckBox->raise();
    verticalLayout_8->addWidget(frame_4);

    QFrame *frame_3 = sunkenFrame(dialog, "frame_3");
    QVBoxLayout *verticalLayout_9 = namedColumn(frame_3, "verticalLayout_9");
    label_4 = named<QLabel>(frame_3, "label_4");
    verticalLayout_9->addWidget(label_4);
    relinkToMasterCheckBox = named<QCheckBox>(frame_3, "relinkToMasterCheckBox");
    verticalLayout_9->addWidget(relinkToMasterCheckBox);
    relinkOnClipnameCheckBox = named<QCheckBox>(frame_3, "relinkOnClipnameCheckBox");
    verticalLayout_9->addWidget(relinkOnClipnameCheckBox);
    relinkOnFilenameCheckBox = named<QCheckBox>(frame_3, "relinkOnFilenameCheckBox");
    verticalLayout_9->addWidget(relinkOnFilenameCheckBox);
    verticalLayout_9->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_8->addWidget(frame_3);
    horizontalLayout_5->addLayout(verticalLayout_8);

    auto *verticalLayout_6 = new QVBoxLayout();
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    // Each of the three option columns gets its stretch from the spacers below its check box; the
    // metadata column has two of them, the others one.
    verticalLayout_6->addWidget(
        optionFrame(dialog, "frame_6", "verticalLayout_4", label_7, "label_7", showClipsCheckBox, "showClipsCheckBox",
                    QSizePolicy::Expanding, 1));
    verticalLayout_6->addWidget(optionFrame(dialog, "frame_7", "verticalLayout_5", label_8, "label_8",
                                            showSequencesCheckBox, "showSequencesCheckBox",
                                            QSizePolicy::MinimumExpanding, 1));
    verticalLayout_6->addWidget(optionFrame(dialog, "frame_5", "verticalLayout_3", label_6, "label_6",
                                            showMetadataCheckBox, "showMetadataCheckBox", QSizePolicy::Expanding, 2));
    horizontalLayout_5->addLayout(verticalLayout_6);
    verticalLayout_7->addLayout(horizontalLayout_5);

    progress_label = named<QLabel>(dialog, "progress_label");
    verticalLayout_7->addWidget(progress_label);
    auto *horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Minimum));
    progressBar = named<QProgressBar>(dialog, "progressBar");
    progressBar->setMinimumSize(0, 20);
    progressBar->setValue(24);
    horizontalLayout_2->addWidget(progressBar);
    verticalLayout_7->addLayout(horizontalLayout_2);

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ok_button = named<QPushButton>(dialog, "ok_button");
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take over the Enter key. With this switched off for both buttons, Import remains the
    // default button even while Cancel has the focus.
    ok_button->setAutoDefault(false);
    ok_button->setDefault(true);
    horizontalLayout->addWidget(ok_button);
    cancel_button = named<QPushButton>(dialog, "cancel_button");
    cancel_button->setAutoDefault(false);
    horizontalLayout->addWidget(cancel_button);
    verticalLayout_7->addLayout(horizontalLayout);

    // Has to stay behind the creation of the last widget, since it writes to every labelled
    // member.
    retranslateUi(dialog);
}

// Sets every visible text and can be run again after a language change. Running it again also puts
// back the initial texts of progress_label and ok_button, which the dialog replaces while it
// works.
void AafImportDialogUi::retranslateUi(QDialog *dialog)
{
    // The context string is part of the lookup key for translations: changing it would leave these
    // texts untranslated, because translate() returns the source text when it finds no entry.
    const auto tr = [](const char *text) { return QCoreApplication::translate("aaf_import_dialog", text); };
    dialog->setWindowTitle(tr("Import Aaf"));
    title->setText(tr("Aaf Import"));
    label_2->setText(tr("Folder:"));
    newfolder_checkBox->setText(tr("Create New"));
    label->setText(tr("Markers:"));
    showMarkersCheckBox->setText(tr("Import markers"));
    append_radioButton->setText(tr("Append"));
    replace_radioButton->setText(tr("Replace"));
    addToClipCheckBox->setText(tr("Add to underlying clips"));
    addToSeqCheckBox->setText(tr("Add to sequence"));
    label_5->setText(tr("Logs:"));
    showLogEntriesCheckBox->setText(tr("Import log entries"));
    logappend_radioButton->setText(tr("Append"));
    logreplace_radioButton->setText(tr("Replace"));
    label_4->setText(tr("Options:"));
    relinkToMasterCheckBox->setText(tr("Relink to master"));
    relinkToMasterCheckBox->setToolTip(QString());
    relinkOnClipnameCheckBox->setText(tr("Relink to master based on clipname"));
    relinkOnClipnameCheckBox->setToolTip(QString());
    relinkOnFilenameCheckBox->setText(tr("Relink to master based on filename"));
    relinkOnFilenameCheckBox->setToolTip(QString());
    label_7->setText(tr("Clips:"));
    showClipsCheckBox->setText(tr("Import clips"));
    label_8->setText(tr("Sequences:"));
    showSequencesCheckBox->setText(tr("Import sequences"));
    label_6->setText(tr("Metadata:"));
    showMetadataCheckBox->setText(tr("Import metadata"));
    progress_label->setText(tr("Progress"));
    ok_button->setText(tr("Import"));
    cancel_button->setText(tr("Cancel"));
}

AafImportDialog::AafImportDialog(QWidget *parent) : QDialog(parent), d(new AafImportDialogPrivate(this)) {}

// The private object is also a QObject child of the dialog, but it is deleted here and not left to
// the base class. Its destructor still uses the widgets, and in this body they all exist; deleting
// a child also takes it off its parent's list, so it is not deleted twice.
AafImportDialog::~AafImportDialog() { delete d; }

// Escape and the window's close button end up in this virtual method as well as Cancel, so the
// check here covers all three ways out. While an import runs the call returns without closing
// anything.
void AafImportDialog::reject()
{
    if (d->importing()) {
        qDebug() << "AafImportDialog: the import is still writing; the dialog stays until it ends";
        return;
    }
    QDialog::reject();
}

void AafImportDialog::setProject(const QString &fileName, const Kelm::ProjectData &project)
{
    d->setProject(fileName, project);
}

// Runs its loop once per process; further calls return at once. It only registers defaults and
// leaves values the user has stored alone.
void AafImportDialog::registerSettings()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the loop, so the flag already holds while the defaults are registered.
    registered = true;
    for (const OptionSetting &setting : optionSettings)
        Settings::setDefault(option(setting.subKey), setting.defaultValue);
}

// Prepares the server access first, then builds the widgets, loads the remembered options into
// them and connects the signals last. No file is opened here; that begins with setProject.
AafImportDialog::AafImportDialogPrivate::AafImportDialogPrivate(AafImportDialog *dialog) : QObject(dialog), q(dialog)
{
    // The dialog's own client: the signed-in user, and no origin header, so the
    // server's messages about these writes reach this client too.
    const std::function<void(Metadata::JSONClient &)> follow = NLE::sharedClientFollower();
    // The user is read once, so every client prepared by clientSetup uses the credentials that
    // were current when the dialog was made.
    const Kelm::UserData user = Kelm::UserData::current();
    const Util::Credentials credentials =
        user.username().isEmpty() ? Util::Credentials() : user.credentials();
    // Captures by value, because the function is kept and called after this constructor has
    // returned. The shared setup runs first and the credentials after it, so a signed-in user's
    // own credentials win; without a user name, whatever the shared setup gave stays in place.
    clientSetup = [follow, credentials](Metadata::JSONClient &own) {
        follow(own);
        if (!credentials.userName.isEmpty())
            own.setCredentials(credentials.userName, credentials.password);
        own.setSendOrigin(false);
    };
    clientSetup(client);
    // The functions are assigned by position, so a change in the order of the members has to be
    // repeated here.
    lookups = {&SQL::Aaf::sourceMobForFileMob, &SQL::Aaf::fileIdsForSourceMob, &SQL::Clip::clipIdForFile,
               &SQL::Capture::clipIdsForChunkGroup, &SQL::Clip::clipIdsForName};
    // Makes a new client for each search and reads the current user each time, unlike clientSetup
    // above, which keeps the credentials it captured. A failed search is only logged, so an empty
    // list can mean a failure as well as no match.
    searchSequences = [](const Search::Description &description) {
        Search::JSONClient search(Kelm::UserData::current());
        QList<Search::Result> hits;
        if (!search.search(description, hits))
            qWarning() << "AafImportDialog: the search for a sequence name failed";
        return hits;
    };

    // Every access to a member of ui below depends on this call, which creates the widgets.
    ui.setupUi(q);
    ui.progressBar->hide();
    ui.cancel_button->setText(tr("Cancel"));
    ui.progress_label->setText(QString());
    // Both buttons start out disabled: the parse is started by the timer in setProject and not by
    // a click.
    ui.ok_button->setEnabled(false);
    ui.cancel_button->setEnabled(false);

    Settings *settings = Settings::instance();
    // The default passed here repeats the one in optionSettings, so an option reads the same
    // whether or not registerSettings has run.
    const auto read = [settings](const char *subKey, bool defaultValue) {
        return settings->value(option(subKey), defaultValue).toBool();
    };
    const bool appendMarkers = read("appendmarkers", true);
    // Both buttons are set because the group ignores an attempt to uncheck its checked button.
    // With a stored value of false, the first call changes nothing, since setupUi checked Append;
    // the second checks Replace, and the group then unchecks Append.
    ui.append_radioButton->setChecked(appendMarkers);
    ui.replace_radioButton->setChecked(!appendMarkers);
    const bool appendLogs = read("appendlogs", true);
    ui.logappend_radioButton->setChecked(appendLogs);
    ui.logreplace_radioButton->setChecked(!appendLogs);
    ui.addToClipCheckBox->setChecked(read("addmarkersclips", true));
    ui.addToSeqCheckBox->setChecked(read("addmarkersseqs", true));
    ui.showClipsCheckBox->setChecked(read("showclips", true));
    ui.showMarkersCheckBox->setChecked(read("showmarkers", true));
    ui.showMetadataCheckBox->setChecked(read("showmetadata", true));
    ui.showSequencesCheckBox->setChecked(read("showsequences", true));
    ui.showLogEntriesCheckBox->setChecked(read("showlogentries", true));
    ui.relinkToMasterCheckBox->setChecked(read("relink", false));
    ui.relinkOnClipnameCheckBox->setChecked(read("relink-on-clipname", false));
    ui.relinkOnFilenameCheckBox->setChecked(read("relink-on-filename", false));
    // The two finer relink options have a meaning only together with the main one, so they follow
    // its state here and again in onViewOptionChanged.
    const bool relink = ui.relinkToMasterCheckBox->isChecked();
    ui.relinkOnClipnameCheckBox->setEnabled(relink);
    ui.relinkOnFilenameCheckBox->setEnabled(relink);
    // The option is hidden but still loaded above and written back by saveSettings, so a stored
    // value survives the use of the dialog.
    ui.relinkOnFilenameCheckBox->hide();
    ui.folder_lineEdit->setEnabled(ui.newfolder_checkBox->isChecked());

    // clicked is emitted for user actions and not by setChecked, so loading the options neither
    // builds the tree nor enters a step of the dialog.
    Util::connect(ui.ok_button, SIGNAL(clicked(bool)), this, SLOT(onOK()));
    Util::connect(ui.cancel_button, SIGNAL(clicked(bool)), this, SLOT(onCancel()));
    Util::connect(ui.newfolder_checkBox, SIGNAL(clicked(bool)), this, SLOT(onNewFolderClicked(bool)));
    // Only these boxes lead to a rebuild of the tree. The append and replace buttons and the two
    // boxes that say where markers are added are not connected, so changing them leaves the tree
    // as it is.
    for (QCheckBox *box : {ui.showClipsCheckBox, ui.showLogEntriesCheckBox, ui.showSequencesCheckBox,
                           ui.showMarkersCheckBox, ui.showMetadataCheckBox, ui.relinkToMasterCheckBox,
                           ui.relinkOnClipnameCheckBox, ui.relinkOnFilenameCheckBox})
        Util::connect(box, SIGNAL(clicked(bool)), this, SLOT(onViewOptionChanged(bool)));
}

// Runs from the dialog's destructor body, so the widgets are still there. The updater goes before
// them, as it was given pointers to the progress bar and its label.
AafImportDialog::AafImportDialogPrivate::~AafImportDialogPrivate()
{
    result.reset();
    delete progressUpdater;
    progressUpdater = nullptr;
    // A parse still under way is asked to give up and waited for; its answer,
    // if any came, goes with the thread.
    if (importThread)
        importThread->disconnect(this);
    // The connections to this object are cut before the thread goes, so its finished signal can no
    // longer call onFileParseFinished on an object that is being destroyed.
    importThread.reset();
    // The view may still show the model: let it go first.
    ui.summary_treeView->setModel(nullptr);
}

// Remembers the file and the target project and schedules the parse. The file name must be set
// before the timer fires, because onOpenFileAndParse returns without a thread when it is empty.
void AafImportDialog::AafImportDialogPrivate::setProject(const QString &path, const Kelm::ProjectData &target)
{
    fileName = path;
    project = target;
    ui.progress_label->setText(path);
    // An updater from an earlier call is removed first, so that two of them never share one bar
    // and label.
    delete progressUpdater;
    progressUpdater = new ProgressUpdater(ui.progressBar, ui.progress_label, path);
    progressUpdater->registerWith(SystemMessageHandler::systemMessages());
    // The timer does the parse that state 0 stands for, so the next click on OK goes straight to
    // the import.
    state = 1;
    // The delay gives the event loop time to show the dialog first. As the timer is bound to this
    // object, nothing is called if the dialog is gone before it fires.
    QTimer::singleShot(500, this, &AafImportDialogPrivate::onOpenFileAndParse);
}

// Called when the dialog is closed with OK in its last step, so options changed before a Cancel
// are not remembered.
void AafImportDialog::AafImportDialogPrivate::saveSettings()
{
    Settings *settings = Settings::instance();
    // One value is enough for each pair of radio buttons: false under "appendmarkers" means
    // Replace, and the constructor restores both buttons from it.
    const QList<QPair<const char *, bool>> values{
        {"appendmarkers", ui.append_radioButton->isChecked()},
        {"appendlogs", ui.logappend_radioButton->isChecked()},
        {"addmarkersclips", ui.addToClipCheckBox->isChecked()},
        {"addmarkersseqs", ui.addToSeqCheckBox->isChecked()},
        {"showclips", ui.showClipsCheckBox->isChecked()},
        {"showmarkers", ui.showMarkersCheckBox->isChecked()},
        {"showmetadata", ui.showMetadataCheckBox->isChecked()},
        {"showsequences", ui.showSequencesCheckBox->isChecked()},
        {"showlogentries", ui.showLogEntriesCheckBox->isChecked()},
        {"relink", ui.relinkToMasterCheckBox->isChecked()},
        {"relink-on-clipname", ui.relinkOnClipnameCheckBox->isChecked()},
        {"relink-on-filename", ui.relinkOnFilenameCheckBox->isChecked()},
    };
    for (const auto &value : values)
        settings->setValue(option(value.first), value.second);
}

void AafImportDialog::AafImportDialogPrivate::onNewFolderClicked(bool enabled)
{
    ui.folder_lineEdit->setEnabled(enabled);
}

// The argument is not needed, since one slot serves all the boxes and the current state is read
// from the widgets. Without a parsed result there is nothing to show, so the call returns before
// it touches the tree.
void AafImportDialog::AafImportDialogPrivate::onViewOptionChanged(bool)
{
    // The tree stays as the import under way read it.
    if (!result || importing())
        return;
    const bool relink = ui.relinkToMasterCheckBox->isChecked();
    ui.relinkOnClipnameCheckBox->setEnabled(relink);
    ui.relinkOnFilenameCheckBox->setEnabled(relink);
    buildModel();
}

// Starts the worker thread and returns at once; the outcome arrives in onFileParseFinished. A
// thread that still exists blocks a second start, so at most one parse runs at a time.
void AafImportDialog::AafImportDialogPrivate::onOpenFileAndParse()
{
    ui.progressBar->show();
    ui.progressBar->setRange(0, 100);
    ui.progressBar->setValue(0);
    if (fileName.isEmpty() || importThread)
        return;
    importThread = std::make_unique<AafImportThreadRemote>(fileName);
    // Connected before start(), so that even a very short parse cannot finish unnoticed. The
    // signal is emitted in the worker thread while this object lives in the dialog's thread, so Qt
    // queues the call and the slot may touch widgets.
    connect(importThread.get(), &QThread::finished, this, &AafImportDialogPrivate::onFileParseFinished);
    if (progressUpdater)
        progressUpdater->setActive(true);
    importThread->start(QThread::InheritPriority);
}

// Takes over the outcome of the worker in a fixed order: result and failure text are fetched
// first, then the thread is destroyed, and then the tree is built.
void AafImportDialog::AafImportDialogPrivate::onFileParseFinished()
{
    if (!importThread)
        return;
    if (progressUpdater)
        progressUpdater->setActive(false);
    ui.ok_button->setText(tr("Import"));
    // takeResult hands the object over to result, which owns it from here on, so it outlives the
    // thread that made it.
    result.reset(importThread->takeResult());
    // Copied into a local string because the thread is destroyed on the next line while the text
    // is still needed below.
    const QString failure = importThread->failure();
    importThread.reset();
    // Also called when the parse gave nothing, so buildModel has to cope with an empty result.
    buildModel();
    if (!result) {
        // Nothing to import: the dialog says why, and Cancel is the way out.
        ui.progressBar->hide();
        ui.progress_label->setText(tr("%1 cannot be imported: %2.").arg(QDir::toNativeSeparators(fileName),
                                                                         failure.isEmpty() ? tr("it could not be read") : failure));
    }
}

// Ends a failed import with its message left on screen. The state is not changed: onOK set it to 2
// before the import began, so the next click takes the default branch, stores the options and
// closes the dialog.
void AafImportDialog::AafImportDialogPrivate::finishImportWithError(const QString &msg)
{
    // The updater works on the same bar and label, so it is switched off before the final text and
    // value are set.
    if (progressUpdater)
        progressUpdater->setActive(false);
    ui.progress_label->setText(tr("Import of %1 failed: %2").arg(fileName, msg));
    ui.progressBar->setValue(100);
    ui.ok_button->setEnabled(true);
    // The import did not finish: what it wrote is named above, and it is no "Done".
    ui.ok_button->setText(tr("Close"));
}

// Expects a value from 0 to 100, the range set in onOpenFileAndParse; QProgressBar ignores a value
// outside its range.
void AafImportDialog::AafImportDialogPrivate::onProgressUpdated(int progress, const QString &msg)
{
    ui.progressBar->setValue(progress);
    ui.progress_label->setText(msg);
}

// Runs the step that state stands for and moves on to the next. After setProject the state is 1:
// the first click sets it to 2 and starts the import, and the next one stores the options and
// accepts the dialog.
void AafImportDialog::AafImportDialogPrivate::onOK()
{
    qDebug() << "OK";
    // Both buttons are disabled before anything else, so a quick second click cannot start the
    // same step twice or cancel in the middle; the step itself has to enable them again.
    ui.ok_button->setEnabled(false);
    ui.cancel_button->setEnabled(false);
    switch (state) {
    case 0:
        state = 1;
        QTimer::singleShot(0, this, &AafImportDialogPrivate::onOpenFileAndParse);
        break;
    case 1:
        state = 2;
        // A timer of 0 ms lets this click handler return to the event loop before the import
        // starts, so the import does not run inside the button's signal.
        QTimer::singleShot(0, this, &AafImportDialogPrivate::onImportToKelm);
        break;
    default:
        // Saved before accept(), while the dialog is still open and the boxes hold the user's
        // final choice.
        saveSettings();
        q->accept();
        break;
    }
}

// Gives up the parsed data and closes without storing the options. onOK disables the Cancel button
// before an import starts, so a click normally arrives here only when none is running.
void AafImportDialog::AafImportDialogPrivate::onCancel()
{
    qDebug() << "Cancel";
    result.reset();
    q->reject();
}
