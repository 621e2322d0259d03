#pragma once

namespace Kelm {

class AssetRegister;
class AssetDataGenerator;

//! Creates the register and the generator when the program starts and stops and
//! deletes both when it ends (the generator first).
class AssetSystemHolder
{
public:
    explicit AssetSystemHolder(int updateIntervalMs = 2000);
    ~AssetSystemHolder();
    AssetSystemHolder(const AssetSystemHolder &) = delete;
    AssetSystemHolder &operator=(const AssetSystemHolder &) = delete;

    AssetRegister *assetRegister() const { return m_register; }
    AssetDataGenerator *generator() const { return m_generator; }

private:
    AssetRegister *m_register = nullptr;
    AssetDataGenerator *m_generator = nullptr;
};

} // namespace Kelm
