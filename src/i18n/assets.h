// The assets embedded in the executable: gzip-compressed, handed out
// decompressed by name.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace i18n {

inline constexpr std::string_view kCatalogAssetName = "vpn-plugin/i18n/resources/en_US.all.json";

// The uncompressed bytes of the named asset; backslashes in `name` count as
// "/". Fails with "Asset %s not found" or "Asset %s can't read by error: %v".
base::Error Asset(std::string_view name, std::string& out);

// Decompresses one gzip member; fails with "Read %q: %v".
base::Error BindataRead(std::string_view data, std::string_view name, std::string& out);

}  // namespace i18n
