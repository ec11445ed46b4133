/* Two functions that take three and one parts of the core's time: the same loop, 3000 and 1000
   rounds, called in turn for ever (or ROUNDS times, then the program finishes). */
#include "test_chip.h"

__attribute__((noinline)) void three(void) {
    for (volatile uint32_t n = 0; n < 3000; ++n) {
    }
}

__attribute__((noinline)) void one(void) {
    for (volatile uint32_t n = 0; n < 1000; ++n) {
    }
}

int main(void) {
#ifdef ROUNDS
    for (int round = 0; round < ROUNDS; ++round) {
#else
    for (;;) {
#endif
        three();
        one();
    }
    return 0;
}
