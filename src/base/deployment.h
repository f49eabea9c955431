// Where the Zelcora platform lives: the deployment's addresses in one place.
#pragma once

#include <string_view>

namespace base {

// Host CLI distribution server: release information and download page.
inline constexpr std::string_view kCliInfoEndpoint = "https://cli.zelcora.cloud/info";
inline constexpr std::string_view kCliDownloadPage = "https://cli.zelcora.cloud";
// The platform's public plug-in repository, the host file's first entry.
inline constexpr std::string_view kPluginRepoName = "Zelcora";
inline constexpr std::string_view kPluginRepoUrl = "https://plugins.zelcora.cloud";

// The VPN service sits beside the host's API: "https://" + label + "." +
// the API endpoint after its first dot (the service-endpoint default) ...
inline constexpr std::string_view kServiceHostLabel = "vpn";
// ... and "https://" + prefix + API host + ":443" (the request address).
inline constexpr std::string_view kServiceHostPrefix = "vpn-";

}  // namespace base
