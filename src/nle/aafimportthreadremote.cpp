#include "nle/aafimportthreadremote.h"

#include "clients/json/kelmapi.h"

#include <QDebug>
#include <QFile>

AafImportThreadRemote::AafImportThreadRemote(const QString &fileName, QObject *parent)
    : QThread(parent)
    , m_fileName(fileName)
{
}

AafImportThreadRemote::~AafImportThreadRemote()
{
    // The window that goes waits for this: the server call and its retry
    // pauses give up at once when asked, instead of running out their time.
    requestInterruption();
    wait();
}

AafKelmDescription *AafImportThreadRemote::takeResult()
{
    if (isRunning())
        return nullptr;
    return m_result.release();
}

void AafImportThreadRemote::run()
{
    if (m_fileName.isEmpty())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Error opening the file" << m_fileName;
        return;
    }
    const QByteArray bytes = file.readAll();
    m_result.reset(KelmAPI::readAafData(bytes));
}
