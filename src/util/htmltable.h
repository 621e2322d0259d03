#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

//! A titled table written as a small HTML page, for text exports meant for people.
struct HtmlTable
{
    struct Cell
    {
        bool isImage = false;
        //! The cell's text, or the image's path when isImage is set.
        QString text;
    };

    QString title;
    QList<Cell> headings;
    QList<QList<Cell>> rows;

    QByteArray toHtml() const;
};
