/*
 * Builds a bar with Previous and Next on either side of a page label and keeps the page number and
 * page count behind it. Pages count from 0 in the state and the signal, and from 1 in the label. A
 * click changes the number and emits pageChanged, but label and buttons follow only when
 * setPageCount or setCurrentPage is called.
 */
#include "browser/assetresults.h"
#include "browser/assetresults_p.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

AssetResults::AssetResultsPrivate::AssetResultsPrivate(AssetResults *bar_)
    : QObject(bar_)
    , bar(bar_)
{
    bar->setWindowTitle(QStringLiteral("Form"));
    ui.horizontalLayout = new QHBoxLayout(bar);
    ui.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui.horizontalLayout->setContentsMargins(0, 0, 0, 0);
    ui.pushButton_prev = new QPushButton(AssetResults::tr("Previous"), bar);
    ui.pushButton_prev->setObjectName(QStringLiteral("pushButton_prev"));
    ui.label = new QLabel(QStringLiteral("what of what"), bar);
    ui.label->setObjectName(QStringLiteral("label"));
    ui.pushButton_next = new QPushButton(AssetResults::tr("Next"), bar);
    ui.pushButton_next->setObjectName(QStringLiteral("pushButton_next"));
    ui.horizontalLayout->addWidget(ui.pushButton_prev);
    ui.horizontalLayout->addItem(new QSpacerItem(56, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.horizontalLayout->addWidget(ui.label);
    ui.horizontalLayout->addItem(new QSpacerItem(55, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui.horizontalLayout->addWidget(ui.pushButton_next);
    connect(ui.pushButton_prev, &QPushButton::clicked, this, &AssetResultsPrivate::onPrevious);
    connect(ui.pushButton_next, &QPushButton::clicked, this, &AssetResultsPrivate::onNext);
}

void AssetResults::AssetResultsPrivate::updateDisplay()
{
    // With pageCount 3 and currentPage 2, Previous is on, Next is off because 2 equals 3 - 1, and
    // the label reads "Page 3 of 3".
    ui.pushButton_prev->setEnabled(pageCount > 1 && currentPage > 0);
    ui.pushButton_next->setEnabled(pageCount > 1 && currentPage != pageCount - 1);
    ui.label->setText(AssetResults::tr("Page %1 of %2").arg(currentPage + 1).arg(pageCount));
}

// The display waits for the store: the browser hands its page back.
void AssetResults::AssetResultsPrivate::onPrevious()
{
    // Checked here too, as the buttons keep their old state until the page is handed back. The
    // number changes before the signal goes out, so a receiver calling currentPage() gets the new
    // page.
    if (currentPage > 0)
        emit bar->pageChanged(--currentPage);
}

void AssetResults::AssetResultsPrivate::onNext()
{
    if (currentPage < pageCount - 1)
        emit bar->pageChanged(++currentPage);
}

AssetResults::AssetResults(QWidget *parent)
    : QWidget(parent)
    , d(new AssetResultsPrivate(this))
{
    d->updateDisplay();
}

// The private object is a QObject child of the bar and goes with it.
AssetResults::~AssetResults() = default;

void AssetResults::setPageCount(int count)
{
    d->pageCount = count;
    d->updateDisplay();
}

void AssetResults::setCurrentPage(int page)
{
    d->currentPage = page;
    d->updateDisplay();
}

int AssetResults::currentPage() const { return d->currentPage; }
QPushButton *AssetResults::previousButton() const { return d->ui.pushButton_prev; }
QPushButton *AssetResults::nextButton() const { return d->ui.pushButton_next; }
QLabel *AssetResults::label() const { return d->ui.label; }
