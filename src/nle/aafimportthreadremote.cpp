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
    // The whole file goes to the server in one request, held in memory: an
    // edit's composition of a few thousand clips takes a few megabytes.
    const qint64 size = file.size();
    if (size > MaxFileBytes) {
        qWarning() << "AafImportThreadRemote::run: refusing" << m_fileName << "of" << size << "bytes, more than"
                   << MaxFileBytes;
        return;
    }
    // read() sizes its buffer to the bound it is given: the file's own size,
    // and no more than that should the file grow meanwhile.
    const QByteArray bytes = file.read(size);
    m_result.reset(KelmAPI::readAafData(bytes));
}
