#pragma once

#include "assets/asset.h"
#include "data/filelocationdata.h"

#include <QMutex>

namespace Kelm {

//! The live object behind one file of the asset database. Every file is
//! registered. Its record sits behind the file's own mutex; readers get copies.
class File : public Asset
{
    Q_OBJECT

public:
    explicit File(const FileLocationData &record, bool registered = true);
    explicit File(int fileId, bool registered = true);
    ~File() override;

    static FilePtr get(int fileId, int mode);
    static FilePtr fromData(const FileLocationData &record);

    int id() const;
    int assetId() const;
    FileLocationData locationData() const;
    //! Replaces the record; the loaded state stays as it is.
    void setData(const FileLocationData &record);

    GenerateResult generate() override;
    bool isValid() const override;
    void invalidate() override;
    QString debugString() const override;
    QString name() const override;
    //! Files have no thumbnail: always a null image.
    QImage loadThumbnail() override;
    AssetData *assetData() override;
    const AssetData *assetData() const override;
    int statusFlags() const override;
    bool update() override;

protected:
    QMutex *recordLock() const override { return &m_mutex; }

private:
    friend class AssetRegister;
    bool isRegistered() const { return m_registered; }
    void setRegistered(bool registered) { m_registered = registered; }

    mutable QMutex m_mutex;
    FileLocationData m_record;
    std::atomic<bool> m_loaded{ false };
    bool m_registered = false;
};

} // namespace Kelm
