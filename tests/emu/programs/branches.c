/* Conditional code of every kind the compiler makes (branches, IT blocks, a divide, calls) in a
   loop that ends: the Collatz walks of 1..199, each value clamped and summed. */
#include "test_chip.h"

volatile int sum;

__attribute__((noinline)) int clamp(int v) {
    if (v > 100) {
        v = 100;
    }
    if (v < -100) {
        v = -100;
    }
    return v;
}

__attribute__((noinline)) int step(int x) {
    return (x & 1) != 0 ? 3 * x + 1 : x / 2;
}

int main(void) {
    for (int n = 1; n < 200; ++n) {
        for (int x = n; x != 1;) {
            x = step(x);
            sum += clamp(x - 50) / (n % 7 + 1);
        }
    }
    return 0;
}
