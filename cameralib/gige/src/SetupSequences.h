#pragma once

#include "Device.h"

namespace yrgige {

// The fixed register set-up of a camera type, sent at parameter initialisation: types 7
// and 8 (two sensor batches), 9 and 10 (16-bit address form), 14, 15 and 16 (16-bit
// register form). Other types have none.
void sendSetupSequence(Device& device);

}  // namespace yrgige
