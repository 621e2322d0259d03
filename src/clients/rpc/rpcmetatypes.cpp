/*
 * Makes the record types of the admin and ingest interfaces known to Qt's meta-type system, some
 * directly and the others through the registration functions of Ingest and Zuv.
 */
#include "clients/rpc/rpcmetatypes.h"

#include "clients/rpc/adminservicedetails.h"
#include "clients/rpc/adminsource.h"
#include "clients/rpc/channelstatus.h"
#include "clients/rpc/codec.h"
#include "clients/rpc/directory.h"
#include "clients/rpc/loggedinuser.h"
#include "clients/rpc/proxymountdetails.h"
#include "clients/rpc/userdetails.h"
#include "data/acquiredsource.h"
#include "data/ingestsource.h"
#include "data/jobdescription.h"
#include "data/zuvrecords.h"
#include "media/metatype.h"
#include "media/timecode.h"

namespace QRPC {

void registerMetaTypes()
{
    // A static local is initialised once, at the first call, and C++ makes other threads wait
    // until that is done; later calls skip the lambda.
    static const bool registered = [] {
        using Media::registerStreamableType;
        // The text must match the spelling in signal and slot signatures, because Qt finds a type
        // by that name.
        registerStreamableType<iadmin::ChannelStatus>("iadmin::ChannelStatus");
        // A list is a type of its own with its own name, apart from its element.
        registerStreamableType<QList<iadmin::ChannelStatus>>("QList<iadmin::ChannelStatus>");
        registerStreamableType<iadmin::Codec>("iadmin::Codec");
        registerStreamableType<iadmin::Source>("iadmin::Source");
        registerStreamableType<iadmin::LoggedInUser>("iadmin::LoggedInUser");
        registerStreamableType<iadmin::ServiceDetails>("iadmin::ServiceDetails");
        registerStreamableType<iadmin::UserDetails>("iadmin::UserDetails");
        registerStreamableType<iadmin::ProxyMountDetails>("iadmin::ProxyMountDetails");
        registerStreamableType<iingest::Directory>("iingest::Directory");
        Ingest::registerEnumMetaTypes();
        Ingest::registerSourceMetaTypes();
        Ingest::registerAcquiredSourceMetaTypes();
        Ingest::registerJobDescriptionMetaTypes();
        Zuv::registerMetaTypes();
        registerStreamableType<Media::Timecode>("Media::Timecode");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace QRPC
