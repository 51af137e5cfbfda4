// A build's record of where it put its products: built-paths.txt in its
// build folder, one NAME=PATH line each (cmake/built_paths.cmake), read as
// scripts/built-path.sh reads it, so that a test finds another build's
// product through that build and not by a place inside its folder.
#pragma once

#include <string>

// The path that folder's record gives for name; "" when the folder has no
// record or the record no such name.
std::string built_path(const std::string& folder, const std::string& name);
