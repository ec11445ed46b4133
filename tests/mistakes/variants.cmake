# The firmware's sources with one bring-up mistake made, for each row of mistakes.py: for each
# name in MISTAKE_NAMES, MISTAKE_<name>_FILE names the source file the mistake changes,
# MISTAKE_<name>_VARIANT is that file with the mistake made (generated in the build tree), and
# MISTAKE_<name>_SOURCES the firmware's sources with it. Both builds (image and simulation)
# include this.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(mistakes_dir ${PROJECT_SOURCE_DIR}/tests/mistakes)
set(firmware_src ${PROJECT_SOURCE_DIR}/Core/Src)
set(firmware_files main.cpp stm32l4xx_hal_msp.cpp stm32l4xx_it.cpp system_stm32l4xx.cpp)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${mistakes_dir}/mistakes.py --list
  OUTPUT_VARIABLE mistake_rows COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${mistakes_dir}/mistakes.py)
string(STRIP "${mistake_rows}" mistake_rows)
string(REPLACE "\n" ";" mistake_rows "${mistake_rows}")
set(MISTAKE_NAMES)
foreach(row IN LISTS mistake_rows)
  string(REPLACE " " ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 changed)
  list(APPEND MISTAKE_NAMES ${name})
  set(variant ${CMAKE_CURRENT_BINARY_DIR}/${name}/${changed})
  add_custom_command(OUTPUT ${variant}
    COMMAND ${Python3_EXECUTABLE} ${mistakes_dir}/make_variant.py ${name} ${firmware_src} ${variant}
    DEPENDS ${mistakes_dir}/mistakes.py ${mistakes_dir}/make_variant.py ${firmware_src}/${changed}
    COMMENT "Firmware with the bring-up mistake ${name}"
    VERBATIM)
  set(sources)
  foreach(file IN LISTS firmware_files)
    if(file STREQUAL changed)
      list(APPEND sources ${variant})
    else()
      list(APPEND sources ${firmware_src}/${file})
    endif()
  endforeach()
  set(MISTAKE_${name}_SOURCES ${sources})
  set(MISTAKE_${name}_FILE ${changed})
  set(MISTAKE_${name}_VARIANT ${variant})
endforeach()
