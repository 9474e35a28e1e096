include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# Precompiled headers: the standard headers nearly every source reads, and
# GoogleTest for the tests (a sample of sources built 0.8x the processor
# time with them). Off by default: with them GCC 12 flags copies inside its
# own std::string code (-Warray-bounds, -Wstringop-overflow) that it passes
# without them, and the build stays warning-free.
option(APPCRADLE_PCH "Precompile the standard and test-framework headers" OFF)
set(APPCRADLE_PCH_STD <algorithm> <chrono> <cmath> <cstdint> <filesystem> <functional> <map> <memory>
                      <mutex> <optional> <string> <string_view> <utility> <vector>)
function(appcradle_precompile target)
  if(APPCRADLE_PCH)
    target_precompile_headers(${target} PRIVATE ${APPCRADLE_PCH_STD} ${ARGN})
  endif()
endfunction()

# Every source folder is one library target: its .cpp files, globbed so that a
# new file needs no edit here. EXCLUDE names subfolders that are targets of
# their own. The target's folder is all it adds to the include path of its
# own sources and of those that link it (see Layers.cmake).
function(appcradle_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  appcradle_include_root(${name} PUBLIC EXCLUDE ${ARG_EXCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  appcradle_precompile(${name})
endfunction()

# One test executable per tested folder, registered with CTest case by case.
function(appcradle_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # Tests see what they link, and each other's fixtures as "tests/...".
  appcradle_include_root(${name} PRIVATE FOLDER ${CMAKE_SOURCE_DIR}/tests)
  # Tests find fixtures of other folders (the demo package) from here, not
  # from __FILE__, which a compiler cache may make relative.
  target_compile_definitions(${name} PRIVATE APPCRADLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  appcradle_precompile(${name} <gtest/gtest.h>)
  # Parameters are not spelled into the names (a struct prints as its raw
  # bytes, pointers included): a suite names its cases with a name generator.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NO_PRETTY_VALUES
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# Adds every subfolder that holds test sources (one test executable each).
function(appcradle_test_areas)
  file(GLOB areas LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(area ${areas})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${area})
      file(GLOB_RECURSE probe ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
      if(probe)
        add_subdirectory(${area})
      endif()
    endif()
  endforeach()
endfunction()
