# Runs clang-tidy over the target build's compile commands. The options that only GCC knows are
# dropped from a copy of the commands first, since clang rejects them.
#   cmake -DTARGET_BUILD=... -DOUT_DIR=... -DRUN_CLANG_TIDY=... -DSOURCES_REGEX=...
#         -DCROSS_ARGS=a|b|... -P tidy_target.cmake
file(READ ${TARGET_BUILD}/compile_commands.json commands)
string(REGEX REPLACE " -fno-tree-tail-merge| -fno-crossjumping| -fcallgraph-info=[^ \"]*" "" commands "${commands}")
string(REPLACE "|" ";" cross_args "${CROSS_ARGS}")
file(MAKE_DIRECTORY ${OUT_DIR})
file(WRITE ${OUT_DIR}/compile_commands.json "${commands}")
execute_process(
  COMMAND ${RUN_CLANG_TIDY} -quiet -p ${OUT_DIR} ${cross_args} ${SOURCES_REGEX}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang-tidy found problems in the image's sources")
endif()
