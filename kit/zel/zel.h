#pragma once

#include <zel/bayer.h>
#include <zel/colour.h>
#include <zel/colourspace.h>
#include <zel/device.h>
#include <zel/finishing.h>
#include <zel/log.h>
#include <zel/parameters.h>
#include <zel/pipeline.h>
#include <zel/system.h>
#include <zel/types.h>
#include <zel/whitebalance.h>
