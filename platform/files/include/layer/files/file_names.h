// Names that Windows cannot give a file, refused by the layer's file functions as Windows refuses
// them: a name holding a control character or a double quote. The process entry hands the programs a
// quote inside an argument as a control character, since the programs remove every quote from their
// command line and would otherwise take the name for another one.
#pragma once

#include <cstdint>

#include "layer/files/files.h"

// The byte that stands in a command line for a quote that was part of an argument's name.
#define NAME_QUOTE_STAND_IN '\x01'

// 1 when Windows could not have this name: it holds a byte from 1 to 31 or a double quote, or it is
// relative and the current directory holds one.
uint8_t IsNameWindowsCannotHave(const char* name);

// 1 when the text holds a byte from 1 to 31 or a double quote, which no Windows name holds.
uint8_t HoldsCharacterWindowsNamesLack(const char* text);
