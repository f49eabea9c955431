#include "base/error.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ErrorTest, IdentityAcrossWrapping) {
  Error fixed = Error::New("path not found");
  Error same_text = Error::New("path not found");
  Error wrapped = Error::Wrap("Failed to get the value of 'a' - path not found", fixed);
  EXPECT_TRUE(wrapped.Is(fixed));
  EXPECT_FALSE(wrapped.Is(same_text));
  EXPECT_EQ(wrapped.Cause(), fixed);
  EXPECT_FALSE(Error());
  EXPECT_EQ(Error().Message(), "");
}

// A plain error is shown as its text alone; wrapping never makes one plain.
TEST(ErrorTest, PlainErrors) {
  const Error plain = Error::Plain("Error: no command given");
  EXPECT_TRUE(plain.IsPlain());
  EXPECT_EQ(plain.Message(), "Error: no command given");
  EXPECT_FALSE(Error::New("x").IsPlain());
  EXPECT_FALSE(Error::Wrap("outer", plain).IsPlain());
  EXPECT_TRUE(Error::Wrap("outer", plain).Is(plain));
  EXPECT_FALSE(Error().IsPlain());
  // Only no error is no error.
  EXPECT_TRUE(Error().Is(Error()));
  EXPECT_FALSE(plain.Is(Error()));
  EXPECT_FALSE(Error().Cause());
}

}  // namespace
}  // namespace base
