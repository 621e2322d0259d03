#pragma once

#include "search/searchdescription.h"

#include <QWidget>

class SearchItem;

//! The "Search" tab of the media browser: a quick-search box with its history and
//! the saved searches ("Advanced Search:"), kept in the settings. Emits the search
//! to run; runs none itself.
class SearchPage : public QWidget
{
    Q_OBJECT

public:
    explicit SearchPage(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SearchPage() override;

    //! Restores the quick-search text, its history and the saved searches.
    void load();
    //! The media spaces the criteria offer; the storage side hands them over when
    //! they change (asking for them here would wait on the server).
    void setMediaSpaceNames(const QStringList &names);

    int itemCount() const;
    SearchItem *item(int i) const;
    QStringList history() const;

signals:
    void search(Search::Description desc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class SearchPagePrivate;
    SearchPagePrivate *d;
};
