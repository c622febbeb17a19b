#pragma once

// Marks what the simulated GigE camera library exports.
#define OUTSIDE_GIGE_EXPORT __attribute__((visibility("default")))
