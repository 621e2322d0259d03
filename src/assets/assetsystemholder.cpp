/*
 * Sets up the asset register, then the generator that works on it, for the life of one holder, and
 * ends them in reverse order.
 */
#include "assets/assetsystemholder.h"

#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/readerinformationprovider.h"

namespace Kelm {

AssetSystemHolder::AssetSystemHolder(int updateIntervalMs)
{
    m_register = new AssetRegister;
    // Published before the generator exists, so that its code can already reach the register.
    AssetRegister::setInstance(m_register);
    m_register->startUpdates(updateIntervalMs);
    m_generator = new AssetDataGenerator;
    m_generator->setProvider(std::make_shared<ReaderInformationProvider>());
}

AssetSystemHolder::~AssetSystemHolder()
{
    // The generator stops first: its passes still use the register.
    m_generator->shutdown();
    m_generator->quit();
    delete m_generator;
    delete m_register;
}

} // namespace Kelm
