# Compiler settings shared by every target of the project.

set(ZAVO_WARNINGS -Wall -Wextra)
if(ZAVO_WERROR)
  list(APPEND ZAVO_WARNINGS -Werror)
endif()
add_compile_options(${ZAVO_WARNINGS})

if(ZAVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZAVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ZAVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every library is a shared library with its sources' folder's parent (the
# repository root) on the include path, so code includes "core/CString.h".
function(zavo_library target output_name)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A test program: its GoogleTest cases are registered with ctest one by one,
# labelled with the area they belong to (core, platform, net, engine, ui,
# app) so that `ctest -L core` runs one area.
function(zavo_test target label)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests find the built program folder and the sources through these.
  target_compile_definitions(${target} PRIVATE
    ZAVO_TEST_PROGRAM_DIR="${ZAVO_PROGRAM_DIR}" ZAVO_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Tests run on the headless device whatever display the machine has.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} TIMEOUT 120 ENVIRONMENT "ZAVO_BACKEND=headless")
endfunction()

# Compiles a resource script (tools/resc.py) into the module `target`, which
# then carries the script's numbered resources.
function(zavo_resources target script)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(folder ${script} DIRECTORY)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}Resources.cpp)
  file(GLOB pictures ${folder}/*.png ${folder}/*/*.png)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/resc.py --script ${script} --out ${generated}
    DEPENDS ${script} ${pictures} ${PROJECT_SOURCE_DIR}/tools/resc.py ${PROJECT_SOURCE_DIR}/tools/langc.py
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
