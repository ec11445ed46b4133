// The image's memset, for the zeroing of set-up records that the compiler emits: a byte loop, a
// fraction of the size of the C library's word-wise one, which these few short records do not
// need. Built without the loop-to-memset rewrite (see CMakeLists.txt), which would make it call
// itself.
#include <cstddef>

extern "C" void* memset(void* dest, int value, size_t count) {
    auto* byte = static_cast<unsigned char*>(dest);
    for (size_t i = 0; i < count; ++i) {
        byte[i] = static_cast<unsigned char>(value);
    }
    return dest;
}
