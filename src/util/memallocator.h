#pragma once

#include <QString>

namespace Mem {

//! What an allocator hands out and takes back.
struct Allocation
{
    void *data = nullptr;
    quint32 size = 0;
    quint32 reserved = 0;
};

class Allocator
{
public:
    explicit Allocator(const QString &name);
    virtual ~Allocator();

    virtual Allocation allocate(quint32 size) = 0;
    virtual void release(const Allocation &allocation) = 0;

    QString name() const { return m_name; }

    //! The process-wide allocator used by every owned block; null means a
    //! BasicAllocator made for each call. The caller keeps ownership and must
    //! outlive every block allocated through it.
    static Allocator *installed();
    static void install(Allocator *allocator);

private:
    QString m_name;
};

//! Takes its memory from the general heap and counts what is in use.
class BasicAllocator : public Allocator
{
public:
    BasicAllocator();

    Allocation allocate(quint32 size) override;
    void release(const Allocation &allocation) override;

    qint32 bytesInUse() const { return m_bytesInUse; }
    qint32 allocationCount() const { return m_count; }
    bool isVerbose() const { return m_verbose; }
    void setVerbose(bool verbose) { m_verbose = verbose; }

private:
    void report() const;

    qint32 m_bytesInUse = 0;
    qint32 m_count = 0;
    bool m_verbose = false;
};

} // namespace Mem
