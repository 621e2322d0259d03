#pragma once

#include "clients/json/metadatajsonclient.h"
#include "data/aafkelmdescription.h"
#include "data/clipdata.h"
#include "data/customfielddata.h"
#include "data/logentrydata.h"
#include "data/projectdata.h"
#include "media/timecode.h"
#include "nle/aafimportdialog.h"
#include "search/searchdescription.h"
#include "search/searchresult.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AafImportThreadRemote;
class ProgressUpdater;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

//! The widgets of the "aaf_import_dialog" form, named as the form names them.
struct AafImportDialogUi
{
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QLabel *title = nullptr;
    QTreeView *summary_treeView = nullptr;
    QLabel *label_2 = nullptr;
    QCheckBox *newfolder_checkBox = nullptr;
    QLineEdit *folder_lineEdit = nullptr;
    QLabel *label = nullptr;
    QCheckBox *showMarkersCheckBox = nullptr;
    QRadioButton *append_radioButton = nullptr;
    QRadioButton *replace_radioButton = nullptr;
    QCheckBox *addToClipCheckBox = nullptr;
    QCheckBox *addToSeqCheckBox = nullptr;
    QLabel *label_5 = nullptr;
    QCheckBox *showLogEntriesCheckBox = nullptr;
    QRadioButton *logappend_radioButton = nullptr;
    QRadioButton *logreplace_radioButton = nullptr;
    QLabel *label_4 = nullptr;
    QCheckBox *relinkToMasterCheckBox = nullptr;
    QCheckBox *relinkOnClipnameCheckBox = nullptr;
    QCheckBox *relinkOnFilenameCheckBox = nullptr;
    QLabel *label_7 = nullptr;
    QCheckBox *showClipsCheckBox = nullptr;
    QLabel *label_8 = nullptr;
    QCheckBox *showSequencesCheckBox = nullptr;
    QLabel *label_6 = nullptr;
    QCheckBox *showMetadataCheckBox = nullptr;
    QLabel *progress_label = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *ok_button = nullptr;
    QPushButton *cancel_button = nullptr;
    QButtonGroup *buttonGroup = nullptr;
    QButtonGroup *buttonGroup_2 = nullptr;
};

class AafImportDialog::AafImportDialogPrivate : public QObject
{
    Q_OBJECT

public:
    //! The ways a mob was matched to another clip of the database.
    enum RelinkKind { TapeMobId = 1, Capture = 2, MasterClip = 3, Clipname = 4, Filename = 5 };

    struct RelinkCandidate
    {
        Kelm::ClipData clip;
        int kind = 0;
    };

    explicit AafImportDialogPrivate(AafImportDialog *dialog);
    ~AafImportDialogPrivate() override;

    void setProject(const QString &path, const Kelm::ProjectData &target);
    void saveSettings();

    // The tree.
    bool decorateMobItem(const AafKelmClip *mob, const QMap<QString, Kelm::ClipData> &linked, QStandardItem *item);
    void addClipChildren(const AafKelmClip *mob, QStandardItem *parent, const Kelm::ClipData &linked);
    void addSubClipMetadata(int subclip, QStandardItem *subclipItem);
    static QString frameSizeText(const QString &key, const QMap<QString, Kelm::ClipData> &clips);
    static QStandardItem *relinkItem(const QString &key, const QMap<QString, int> &relinks);
    static QString relinkWord(int kind);
    //! Whether any item of the tree can be checked: something to import.
    bool anythingToImport() const;

    // The import.
    static bool isR3DClip(const AafKelmClip *clip);
    struct ImportRun;
    //! Whether an import's writes are under way.
    bool importing() const;

    AafImportDialogUi ui;
    AafImportDialog *q;
    QString fileName;
    qint32 state = 0;
    std::shared_ptr<AafKelmDescription> result;
    std::unique_ptr<AafImportThreadRemote> importThread;
    ProgressUpdater *progressUpdater = nullptr; // owned; its QObject parent is the progress bar
    Kelm::ProjectData project;
    std::unique_ptr<QStandardItemModel> model;

    // What the tree shows, for the import: sequences by their key, marker lists
    // by the mob id they are stored under, subclips by their index in the
    // description, clips by the description's own objects.
    QMap<QString, QStandardItem *> sequenceItems;
    QMap<QString, QStandardItem *> markerItems;
    QHash<const AafKelmClip *, QStandardItem *> clipItems;
    QHash<const AafKelmClip *, QMap<QString, QStandardItem *>> clipMetadataItems;
    QMap<int, QStandardItem *> subClipItems;
    QMap<int, QStandardItem *> subClipMobItems;
    QMap<int, QMap<QString, QStandardItem *>> subClipMetadataItems;
    QMap<QString, Kelm::ClipData> linkedClips;
    QMap<QString, Media::Timecode> linkedStarts;
    QMap<QString, int> relinkKinds;
    QList<Kelm::CustomMetaDataFieldData> customFields;
    Metadata::JSONClient client;
    //! The asset database's answers the relinking uses (tests answer them themselves).
    struct Lookups
    {
        std::function<QUuid(const QString &fileMobId)> sourceMobForFileMob;
        std::function<QList<int>(const QString &sourceMobId)> fileIdsForSourceMob;
        std::function<int(int fileId)> clipIdForFile;
        std::function<QList<int>(const Kelm::CaptureData &capture)> clipIdsForChunkGroup;
        std::function<QList<int>(const QString &clipName)> clipIdsForName;
    };
    Lookups lookups;
    //! Gives a client of its own the dialog client's server and user (a worker
    //! cannot share the dialog's client).
    std::function<void(Metadata::JSONClient &)> clientSetup;

    //! A mob as the linking pass reads it.
    struct MobKey
    {
        QString mobId;
        QString sourceMobId;
        QString name;
    };
    //! The servers' answers a tree is built from, fetched on a worker.
    struct TreeAnswers
    {
        QList<Kelm::CustomMetaDataFieldData> customFields;
        QMap<QString, Kelm::ClipData> linkedClips;
        QMap<QString, Media::Timecode> linkedStarts;
        QMap<QString, int> relinkKinds;
        //! The linked clips' pictures by their names on the server.
        QHash<QString, QImage> thumbnails;
    };
    //! The linking pass and the fetches of a build, in the order a build asks
    //! for them; runs on a worker with a client of its own.
    static TreeAnswers fetchTreeAnswers(const QList<MobKey> &mobs, bool relink, bool relinkOnClipname,
                                        const Lookups &lookups, Metadata::JSONClient &client);
    static QList<Kelm::ClipData> clipsForSourceMob(const QString &sourceMobId, const Lookups &lookups,
                                                   Metadata::JSONClient &client);
    //! Counts the builds asked for: only the last one's answers make a tree.
    quint64 treeGeneration = 0;
    //! The pictures of the tree's linked clips (see TreeAnswers).
    QHash<QString, QImage> thumbnails;
    //! The sequences a search finds (the search service; tests answer it themselves).
    std::function<QList<Search::Result>(const Search::Description &)> searchSequences;

    //! What the import wrote, for the closing report.
    struct Written
    {
        int logEntries = 0;
        int sequences = 0;
        int sequenceEntries = 0;
        int markers = 0;
        int projectEntries = 0;
        int clips = 0;
        int failures = 0;
    };
    Written written;
    //! The import under way, if any.
    std::shared_ptr<ImportRun> importRun;

public slots:
    void onNewFolderClicked(bool enabled);
    void onViewOptionChanged(bool);
    void onOpenFileAndParse();
    void onFileParseFinished();
    void buildModel();
    void onImportToKelm();
    void finishImportWithError(const QString &msg);
    void onProgressUpdated(int progress, const QString &msg);
    void onOK();
    void onCancel();

private:
    void setProgress(int value);
    void onImportFinished();
    void buildTree(const TreeAnswers &answers);
    QList<QStandardItem *> mobRow(const AafKelmClip *mob, QStandardItem **first, bool *linked);
    QPixmap thumbnailFor(const Kelm::ClipData &clip);
    void addMetadataRows(QStandardItem *parent, const QMap<QString, QString> &values, const QSet<QString> &custom,
                         QMap<QString, QStandardItem *> &rows);
};

//! One import: the user's choices and the tree's answers as they were when it
//! started, and what it wrote. It runs on a worker with a client of its own and
//! owns all it reads, so the dialog may change or go while it runs.
struct AafImportDialog::AafImportDialogPrivate::ImportRun
{
    // The choices.
    bool newFolder = false;
    QString folderName;
    bool logEntries = false;
    bool replaceLogs = false;
    bool metadata = false;
    bool sequences = false;
    bool addToSequence = false;
    bool relink = false;
    bool replaceMarkers = false;
    bool addToClips = false;
    bool markers = false;
    bool clips = false;
    //! The check state of every item of the tables below, by the item.
    QHash<const QStandardItem *, Qt::CheckState> states;

    // What the tree found (items only as keys into states).
    std::shared_ptr<const AafKelmDescription> description;
    QMap<QString, QStandardItem *> sequenceItems;
    QMap<QString, QStandardItem *> markerItems;
    QHash<const AafKelmClip *, QStandardItem *> clipItems;
    QHash<const AafKelmClip *, QMap<QString, QStandardItem *>> clipMetadataItems;
    QMap<int, QStandardItem *> subClipItems;
    QMap<int, QMap<QString, QStandardItem *>> subClipMetadataItems;
    QMap<int, QStandardItem *> subClipMobItems;
    QMap<QString, Kelm::ClipData> linkedClips;
    QMap<QString, Media::Timecode> linkedStarts;
    QList<Kelm::CustomMetaDataFieldData> customFields;
    Kelm::ProjectData project;
    QString fileName;
    std::function<QList<Search::Result>(const Search::Description &)> searchSequences;
    std::function<void(Metadata::JSONClient &)> clientSetup;

    // What it wrote; error is empty when all went well.
    Written written;
    QString error;
    //! Clips whose markers and metadata were written (each once).
    QSet<const AafKelmClip *> clipsWritten;

    //! The writes, in order; \a progress is told the bar's value as they go.
    void run(const std::function<void(int)> &progress);
    QString writtenText() const;

private:
    bool isUnchecked(const QStandardItem *item) const;
    bool writeClipMarkersAndMetadata(const AafKelmClip *clip, Kelm::ClipData &record, bool addMarkers,
                                     bool importMetadata);
    void writeSubclipMetadata(int subclip, Kelm::LogEntryData &entry);
    QString createUniqueSequenceName(int projectId, const QString &projectName, const QString &baseName);
    //! Where the clip of \a mobId starts: the linked clip's start, else zero.
    Media::Timecode clipStart(const QString &mobId) const;

    std::unique_ptr<Metadata::JSONClient> client;
};
