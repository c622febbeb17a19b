#pragma once

#include <cstddef>

#include "BaseExport.h"

namespace Base {

// Copies the wide text and its terminator into dst, at most `bound` wide characters in
// all: a longer text is cut to bound - 1 characters and still terminated. A bound of 0
// writes nothing. Returns dst.
BASE_EXPORT wchar_t* YrBaseStrCpyW(wchar_t* dst, const wchar_t* src, std::size_t bound);

}  // namespace Base
