#pragma once
// Everything about assets in one include: the package, asset kinds, bundles
// and built-in resources.
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
