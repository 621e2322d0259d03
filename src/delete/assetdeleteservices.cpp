#include "delete/assetdeleteservices.h"

AssetDeleteServices::~AssetDeleteServices() = default;
