/* An image that fills most of the chip: 123 KiB of constant data in flash and 145 KiB of
   zeroed RAM, which together exceed the RAM but each fit where they belong. The program sums a
   little of both, leaves the sum in `checksum` and finishes. */
#include "test_chip.h"

#define FLASH_BYTES (123U * 1024U)
#define BSS_BYTES (145U * 1024U)

const uint8_t table[FLASH_BYTES] = {[0] = 1, [FLASH_BYTES - 1] = 2};
uint8_t scratch[BSS_BYTES];
volatile uint32_t checksum;

int main(void) {
    scratch[BSS_BYTES - 1] = 4;
    checksum = (uint32_t)table[0] + table[FLASH_BYTES - 1] + scratch[BSS_BYTES - 1] + scratch[0];
    return 0;
}
