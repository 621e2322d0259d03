#pragma once

#include <QDialog>

class KelmToolbar;

//! The modal "Settings" dialog: the "Shortcuts", "Options" and "Predefined
//! Markers" tabs. Nothing is written while it is open: OK writes every option at
//! once, Cancel writes nothing, and "Reset to Defaults" changes only the widgets.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    class SettingsDialogPrivate;

    SettingsDialog(QWidget *parent, KelmToolbar *toolbar, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SettingsDialog() override;

    void setCurrentTab(int index);
    int currentTab() const;

    //! Gives new markers the stored default colour and text (start-up and OK).
    static void applyMarkerDefaults();

public slots:
    void accept() override;

private:
    SettingsDialogPrivate *d;
};
