// The gzip-compressed English catalogue, generated into the build tree.
#pragma once

#include <cstddef>

namespace i18n {
extern const unsigned char kEnUsCatalogGz[];
extern const std::size_t kEnUsCatalogGzSize;
}  // namespace i18n
