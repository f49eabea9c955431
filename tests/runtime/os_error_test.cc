#include "runtime/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace runtime {
namespace {

// Worded as the host's tools word them, the reason in lower case; only a
// missing file keeps the cause callers test for.
TEST(OsErrorTest, PathErrorsNameTheOperationAndThePath) {
  const base::Error missing = PathError("open", "/h/.cf/config.json", ENOENT);
  EXPECT_EQ(missing.Message(), "open /h/.cf/config.json: no such file or directory");
  EXPECT_TRUE(missing.Is(ErrNotExist()));
  EXPECT_EQ(ErrNotExist(), ErrNotExist());
  const base::Error denied = PathError("mkdir", "/h/.zelcora", EACCES);
  EXPECT_EQ(denied.Message(), "mkdir /h/.zelcora: permission denied");
  EXPECT_FALSE(denied.Is(ErrNotExist()));
}

}  // namespace
}  // namespace runtime
