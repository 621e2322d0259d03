#pragma once

#include "logging/loggingimportdialog.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class LoggingImportDialog::LoggingImportDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit LoggingImportDialogPrivate(LoggingImportDialog *dialog);

    void buildForm();
    void init();
    void setImportPath(const QString &path);
    QString readFile();
    void showSummary(const QString &text);
    void remapCustomValues(QStringList *warnings);
    int currentFormat() const;
    void saveSettings();
    QString settingsGroup() const;

    LoggingImportDialog *q;
    QLineEdit *path = nullptr;
    QPushButton *choose = nullptr;
    QRadioButton *xml = nullptr;
    QRadioButton *csv = nullptr;
    QRadioButton *transcript = nullptr;
    QRadioButton *avidSubtitle = nullptr;
    QRadioButton *avidMarkers = nullptr;
    QRadioButton *ale = nullptr;
    QPlainTextEdit *summary = nullptr;
    QCheckBox *replaceExisting = nullptr;
    QCheckBox *absolute = nullptr;
    QButtonGroup *formats = nullptr;
    QTimer *editDelay = nullptr;
    int kind = 0;
    //! The path and format of the last read: an edit that changes neither reads nothing.
    QString readPath;
    int readFormat = -1;
    QList<Kelm::LogEntryData> read;
    QList<Kelm::LogEntryData> accepted;

public slots:
    void onImportFormatChanged();
    void onSelectImportPath();
    void onImportPathEdited();
};
