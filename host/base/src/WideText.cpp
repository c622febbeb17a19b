/*
 * Copies wide text up to its terminator or the bound, whichever comes first.
 */
#include "Base/WideText.h"

namespace Base {

wchar_t* YrBaseStrCpyW(wchar_t* dst, const wchar_t* src, std::size_t bound)
{
    if (bound == 0)
        return dst;
    std::size_t i = 0;
    // One place stays reserved: a bound of 5 copies indexes 0 to 3 and terminates at 4.
    for (; i + 1 < bound && src[i] != L'\0'; ++i)
        dst[i] = src[i];
    dst[i] = L'\0';
    return dst;
}

}  // namespace Base
