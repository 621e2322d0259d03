#pragma once

#include <QListView>

class TapeModel;

//! The list of tape names; activating one asks for the clips of that tape.
class TapeBrowser : public QListView
{
    Q_OBJECT

public:
    explicit TapeBrowser(QWidget *parent = nullptr);
    ~TapeBrowser() override;

    TapeModel *tapeModel() const;

signals:
    void tapeChosen(QString tape);

private:
    class TapeBrowserPrivate;
    TapeBrowserPrivate *d;
};
