#pragma once

#include "data/aafkelmdescription.h"

#include <QString>
#include <QThread>

#include <memory>

//! Reads an AAF file and has the metadata server parse it, off the GUI thread.
//! The dialog takes the result once the thread has finished; a result nobody
//! took goes with the thread, and the thread is finished before it goes.
class AafImportThreadRemote : public QThread
{
    Q_OBJECT

public:
    //! A larger file is refused unread.
    static constexpr qint64 MaxFileBytes = qint64(256) << 20;

    explicit AafImportThreadRemote(const QString &fileName, QObject *parent = nullptr);
    ~AafImportThreadRemote() override;

    QString fileName() const { return m_fileName; }
    //! The server's reading of the file, handed over once; null when the file
    //! could not be read or parsed.
    AafKelmDescription *takeResult();
    //! Why there is no result, in words for the user; empty while there is one
    //! (or the thread has not finished).
    QString failure() const { return isRunning() ? QString() : m_failure; }

protected:
    void run() override;

private:
    QString m_fileName;
    std::unique_ptr<AafKelmDescription> m_result;
    QString m_failure;
};
