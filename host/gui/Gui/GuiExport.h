/*
 * Gives marked symbols default visibility where GUI_BUILD is defined, otherwise nothing.
 */
#pragma once

#ifdef GUI_BUILD
#define GUI_EXPORT __attribute__((visibility("default")))
#else
#define GUI_EXPORT
#endif
