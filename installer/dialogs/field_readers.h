#pragma once
// Numbers typed into edit controls. A field is accepted only when its text
// (up to 255 characters) is exactly one number with nothing after it; on a
// refusal the caller shows an error box and puts the focus back.

#include <windows.h>

namespace pellam::installer {

bool ParseLongField(const char* text, long& value);
bool ParseIntField(const char* text, int& value);
bool ParseUnsignedField(const char* text, unsigned& value);

bool ReadLongField(HWND dialog, int id, long& value);
bool ReadIntField(HWND dialog, int id, int& value);
bool ReadUnsignedField(HWND dialog, int id, unsigned& value);

}  // namespace pellam::installer
