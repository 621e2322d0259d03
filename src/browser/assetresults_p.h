/*
 * Bundles the paging bar's widgets with its page state, both counted from 0 pages and page index 0
 * at the start. The constructor fills the form, and updateDisplay copies the state into it.
 */
#pragma once

#include "browser/assetresults.h"

#include <QObject>

class QHBoxLayout;

class AssetResults::AssetResultsPrivate : public QObject
{
    Q_OBJECT

public:
    explicit AssetResultsPrivate(AssetResults *bar);
    void updateDisplay();

    struct Form
    {
        QHBoxLayout *horizontalLayout = nullptr;
        QPushButton *pushButton_prev = nullptr;
        QLabel *label = nullptr;
        QPushButton *pushButton_next = nullptr;
    } ui;
    AssetResults *bar;
    int pageCount = 0;
    int currentPage = 0;

public slots:
    void onPrevious();
    void onNext();
};
