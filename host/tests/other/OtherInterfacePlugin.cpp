#include "OtherInterfacePlugin.h"
