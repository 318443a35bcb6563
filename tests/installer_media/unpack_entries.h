#pragma once
// The unpacking library's entries as the tests reach them: natively the
// static library's functions, under Windows "cvunpack.dll" loaded from the
// test program's directory and called through GetProcAddress.

#include "core/installer/media/unpacking_reader.h"

namespace pellam::test {

installer::UnpackEntries& TestUnpackEntries();

}  // namespace pellam::test
