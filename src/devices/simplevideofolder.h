#pragma once

#include <QDir>
#include <QStringList>

//! A card seen as one folder of clip files picked out by name filters.
class SimpleVideoFolder
{
public:
    virtual ~SimpleVideoFolder();
    //! The video folder exists and holds a file matching the filters (any case).
    virtual bool hasVideoFiles() const;
    virtual QDir videoFolder() const = 0;
    virtual QStringList videoFileFilters() const = 0;
};
