#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <webkit/webkit.h>

#include "assets/asset_lookup.hpp"
#include "shell/host/host.hpp"

// The app origin's scheme: every page file is answered from the embedded asset table, and the open
// work's takes under "/takes/<takeId>".
namespace cantora::shell {

using AssetSource = std::function<std::expected<assets::AssetResponse, std::string>(std::string_view path)>;

// Registers the app scheme on `context` as a secure, CORS-enabled scheme answered by the services'
// `asset` and `takeFile`; `services` must outlive the context's use of it.
void registerAssetScheme(WebKitWebContext* context, const HostServices& services);

} // namespace cantora::shell
