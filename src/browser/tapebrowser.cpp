#include "browser/tapebrowser.h"

#include "browser/tapemodel.h"

class TapeBrowser::TapeBrowserPrivate : public QObject
{
    Q_OBJECT

public:
    TapeBrowserPrivate(TapeBrowser *browser)
        : QObject(browser)
        , q(browser)
        , model(new TapeModel(this))
    {
    }

    TapeBrowser *q;
    TapeModel *model;

public slots:
    void onItemActivated(const QModelIndex &index) { emit q->tapeChosen(index.data(Qt::DisplayRole).toString()); }
};

TapeBrowser::TapeBrowser(QWidget *parent)
    : QListView(parent)
    , d(new TapeBrowserPrivate(this))
{
    setModel(d->model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QAbstractItemView::activated, d, &TapeBrowserPrivate::onItemActivated);
}

TapeBrowser::~TapeBrowser()
{
    setModel(nullptr);
}

TapeModel *TapeBrowser::tapeModel() const { return d->model; }

#include "tapebrowser.moc"
