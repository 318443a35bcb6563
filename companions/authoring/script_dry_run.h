#pragma once
// A script's events run once as the installer would run them, with every
// service succeeding and doing nothing, over Pellam's variables (every
// integer 1, every string "1"): what would stop an installation by the way
// the script is written (a condition that does not parse, a text or
// expression naming a variable the product does not have, a variable field
// naming none of its kind, a number that does not convert) shows here.

#include <cstddef>
#include <string>

#include "core/installer/script/script_document.h"

namespace pellam::authoring {

// False with the index of the first event that cannot run and the reason.
bool DryRunScript(const installer::ScriptDocument& document, std::size_t& failedEvent, std::string& reason);

}  // namespace pellam::authoring
