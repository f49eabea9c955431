// The plug-in's version: the metadata reports it and the build reads it from
// here for the package, so it is written in this one place.
#pragma once

namespace base {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 4;
inline constexpr int kVersionPatch = 0;

}  // namespace base
