/*
 * Decompresses the embedded gzip catalogue on request. Asset accepts only the catalogue's name and
 * passes the stored bytes to BindataRead, which inflates them into one buffer sized from the gzip
 * trailer.
 */
#include "i18n/assets.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "base/format.h"
#include "i18n/catalog_data.h"

namespace i18n {
namespace {

base::Error VpnPluginI18nResourcesEnUsAllJson(std::string& out) {
  std::string_view stored(reinterpret_cast<const char*>(kEnUsCatalogGz), kEnUsCatalogGzSize);
  return BindataRead(stored, kCatalogAssetName, out);
}

base::Error ReadError(std::string_view name, std::string_view why) {
  return base::Error::New(base::Sprintf("Read %q: %v", {name, why}));
}

}  // namespace

base::Error BindataRead(std::string_view data, std::string_view name, std::string& out) {
  z_stream zs{};
  // 16 + MAX_WBITS makes zlib expect and check a gzip header and trailer rather than a raw zlib
  // stream.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return ReadError(name, "gzip: cannot start decompression");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  // The gzip trailer gives the unpacked size: inflating all of it in one call
  // spares zlib its 32 KiB window. A size deflate cannot reach is ignored.
  size_t expected = 0;
  // 18 bytes is the smallest gzip member, a 10-byte header plus an 8-byte trailer; the last four
  // bytes hold the size least significant first, so reading them backwards while shifting rebuilds
  // it.
  if (data.size() >= 18) {
    for (int i = 1; i <= 4; ++i) expected = expected << 8 | static_cast<unsigned char>(data[data.size() - i]);
  }
  // For example, 1000 stored bytes that claim 2,000,000 unpacked exceed 1032 per byte, so the
  // guess falls back to 4000.
  if (expected == 0 || expected / 1032 > data.size()) expected = 4 * data.size();
  std::string buf(std::max<size_t>(expected, 64), '\0');
  size_t used = 0;
  int rc = Z_OK;
  for (;;) {
    if (used == buf.size()) buf.resize(buf.size() * 2);
    zs.next_out = reinterpret_cast<Bytef*>(buf.data() + used);
    // avail_out is a 32-bit count, so one call fills at most 4 GiB of a larger buffer.
    zs.avail_out = static_cast<uInt>(std::min<size_t>(buf.size() - used, UINT32_MAX));
    uInt before = zs.avail_out;
    rc = inflate(&zs, Z_FINISH);
    used += before - zs.avail_out;
    // Out of room: grow and go on; anything else ends the stream or the input.
    if (rc != Z_BUF_ERROR || zs.avail_out != 0) break;
  }
  buf.resize(used);
  // The reason is read before inflateEnd releases the stream.
  std::string why = rc == Z_STREAM_END ? "" : (zs.msg ? std::string(zs.msg) : std::string("unexpected EOF"));
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return ReadError(name, why);
  out = std::move(buf);
  return {};
}

base::Error Asset(std::string_view name, std::string& out) {
  std::string key(name);
  std::replace(key.begin(), key.end(), '\\', '/');
  if (key != kCatalogAssetName) return base::Error::New(base::Sprintf("Asset %s not found", {name}));
  if (auto err = VpnPluginI18nResourcesEnUsAllJson(out)) {
    return base::Error::New(base::Sprintf("Asset %s can't read by error: %v", {name, err}));
  }
  return {};
}

}  // namespace i18n
