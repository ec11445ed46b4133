# Warnings are errors on both targets; float results must match bit for bit between the host
# build and the image, so no contraction of a*b+c into a fused multiply-add anywhere.
add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-align
  -Wdouble-promotion -Werror
  -ffp-contract=off)
