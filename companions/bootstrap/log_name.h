#pragma once
// The unattended log's name when "/log" gives none: named after the product
// the distribution installs, as its install script beside setup.exe says,
// so that two products' logs in the temporary directory stay apart.

#include <string>

namespace pellam::bootstrap {

// "<product>-setup.log", with every character a file name cannot hold
// replaced by "_"; "setup.log" for a product without a usable name.
std::string LogNameForProduct(const std::string& product);

// The name for the distribution whose first disk is `directory`: the
// product of its "install.inf" (else "setup.inf"); "setup.log" when
// neither can be read.
std::string DefaultLogName(const std::string& directory);

}  // namespace pellam::bootstrap
