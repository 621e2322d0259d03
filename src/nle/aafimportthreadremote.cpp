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
    // The server call is bounded by the client's time-out.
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
