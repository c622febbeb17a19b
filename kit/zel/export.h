#pragma once

// Everything the kit offers to its callers is marked with ZEL_EXPORT; the rest stays hidden.
#define ZEL_EXPORT __attribute__((visibility("default")))
