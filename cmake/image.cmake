# The image for the board: link-time optimisation over the firmware and the HAL together, the
# stack usage and call graph of the optimised code for the stack report, after every link the
# .bin and .hex beside the ELF, and on every build the size report and the stack report.
# The stack levels are the interrupts that run: the tick (priority 15) and USART2 (priority 0,
# which can pre-empt it). A fault halts the core for good, so its frame is left out.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Calls across files (HAL set-up called once from the firmware, register helpers) are inlined
# and specialised at the link, where the whole program is in view. The target-debug preset
# turns this off, so that every function and line keeps its own code for stepping.
option(IMAGE_LTO "Optimise the image at the link, over the firmware and the HAL together" ON)
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ${IMAGE_LTO})

# Full debug information (DWARF 5 with macros) for gdb, in sections that are never loaded, so
# the image keeps its size. With LTO the code is generated at the link, so the link needs it too.
add_compile_options(-g3 -gdwarf-5)
add_link_options(-g3 -gdwarf-5)

# Without LTO the code, and so the frame sizes and the call graph, come from each compilation.
if(NOT IMAGE_LTO)
  add_compile_options(-fstack-usage -fcallgraph-info=su)
endif()

function(add_firmware_image target)
  set(elf $<TARGET_FILE:${target}>)
  set(base ${CMAKE_BINARY_DIR}/${target})
  if(IMAGE_LTO)
    # The code is generated at the link, in one partition, so that is where the frame sizes and
    # the call graph are written: ${base}.ltrans0.ltrans.su and .ci.
    target_link_options(${target} PRIVATE
      -flto-partition=one -fstack-usage -fcallgraph-info=su -dumpdir ${base}.)
    set(graphs --graphs ${target}.ltrans*.ci)
  else()
    # One call graph beside each object of the image: its own and the HAL's.
    set(graphs --objects $<TARGET_OBJECTS:${target}> $<TARGET_OBJECTS:hal_target>)
  endif()
  target_link_options(${target} PRIVATE -Wl,-Map=${base}.map -Wl,--print-memory-usage)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${base}.bin
    COMMAND ${CMAKE_OBJCOPY} -O ihex ${elf} ${base}.hex
    BYPRODUCTS ${base}.bin ${base}.hex ${base}.map
    VERBATIM)
  # A target without outputs runs on every build, a no-op one included, so the figures are
  # always in view.
  add_custom_target(${target}_report ALL
    COMMENT "Size and stack of ${target}"
    COMMAND ${CMAKE_SIZE} --format=berkeley ${elf}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/stack_report.py
            --build-dir ${CMAKE_BINARY_DIR} ${graphs}
            --output ${base}.stack
            --thread main
            --level SysTick_Handler
            --level USART2_IRQHandler
    BYPRODUCTS ${base}.stack
    COMMAND_EXPAND_LISTS VERBATIM)
  add_dependencies(${target}_report ${target})
endfunction()
