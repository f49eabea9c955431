// The English catalogue, generated into the build tree as a table of its
// entries (the last of equal ids wins).
#pragma once

#include <cstddef>
#include <string_view>

namespace i18n {
struct CatalogEntry {
  std::string_view id;
  std::string_view translation;
};
extern const CatalogEntry kEnUsCatalog[];
extern const std::size_t kEnUsCatalogSize;
}  // namespace i18n
