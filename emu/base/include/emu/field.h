// The register field of the chip (chip_field.h), as the models name it.
#pragma once

#include "chip_field.h"

namespace emu {

using Field = chip::Field;
using chip::bit;

} // namespace emu
