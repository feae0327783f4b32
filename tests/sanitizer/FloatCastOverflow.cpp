// A float-to-int conversion out of range, as the renderer once met when a
// node was scaled down to nothing. The sanitizer build must stop the program
// with its report at the conversion: GCC's -fsanitize=undefined alone lets it
// through, so this keeps the check from being dropped unnoticed.

#include <cstdio>

int main(int argc, char**) {
    // Volatile and scaled by argc, so no compiler can fold the conversion.
    volatile double far = -4.9e10 * argc;
    const int converted = static_cast<int>(far);
    std::printf("the conversion went unchecked: %d\n", converted);
    return 0;
}
