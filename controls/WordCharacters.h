// Which UTF-16 code units belong inside a word: Unicode letters, decimal
// digits and combining marks of any script (and both halves of a surrogate
// pair, which must never be parted). Line breaking keeps them together.
#pragma once

bool IsWordCharacter(char16_t unit);
