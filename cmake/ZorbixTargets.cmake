# Helpers that keep the per-folder CMake files short.
#
# zorbix_add_library(<name> [DIRS <folders>...] [DEPS <targets>...])
#   A library zorbix_<name> from every source of the calling folder, or of the given
#   folders (relative to the calling folder) when DIRS is set. Static, unless
#   ZORBIX_SHARED_LIBRARIES is on (the test build: two hundred sanitized test
#   programs that each carried a static copy of the libraries filled a small disk).
#   Includes resolve from src/, so code writes #include "model/svgconfig.h".
#
# zorbix_add_tests(<subsystem> [LIBRARY <target>] [DEPS <targets>...] [COMMA_LOCALE])
#   One Qt Test executable per tst_*.cpp of the calling folder, registered with CTest,
#   linked with LIBRARY (zorbix_<subsystem> when not given).
#   COMMA_LOCALE registers each test a second time under a comma-decimal locale.

set(ZORBIX_WARNINGS -Wall -Wextra -Werror)

function(zorbix_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ".")
  endif()
  set(_sources)
  foreach(_dir ${ARG_DIRS})
    set(_d "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}")
    file(GLOB _found CONFIGURE_DEPENDS "${_d}/*.cpp" "${_d}/*.h" "${_d}/*.ui" "${_d}/*.qrc")
    list(APPEND _sources ${_found})
  endforeach()
  if(ZORBIX_SHARED_LIBRARIES)
    add_library(zorbix_${name} SHARED ${_sources})
  else()
    add_library(zorbix_${name} STATIC ${_sources})
  endif()
  target_include_directories(zorbix_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(zorbix_${name} PUBLIC ${ARG_DEPS})
  target_compile_options(zorbix_${name} PRIVATE ${ZORBIX_WARNINGS})
  target_compile_definitions(zorbix_${name} PUBLIC QT_NO_CAST_FROM_BYTEARRAY)
endfunction()

set(ZORBIX_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "QT_QUICK_BACKEND=software"
  "QML_DISABLE_DISK_CACHE=1"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(zorbix_add_tests subsystem)
  cmake_parse_arguments(ARG "COMMA_LOCALE" "LIBRARY" "DEPS" ${ARGN})
  if(NOT ARG_LIBRARY)
    set(ARG_LIBRARY zorbix_${subsystem})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  foreach(_src ${_tests})
    get_filename_component(_name "${_src}" NAME_WE)
    set(_target ${subsystem}_${_name})
    file(GLOB _extra CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_name}_*.cpp"
                                        "${CMAKE_CURRENT_SOURCE_DIR}/${_name}_*.h")
    add_executable(${_target} "${_src}" ${_extra})
    set_target_properties(${_target} PROPERTIES OUTPUT_NAME ${_name})
    target_link_libraries(${_target} PRIVATE ${ARG_LIBRARY} zorbix_testsupport Qt5::Test ${ARG_DEPS})
    target_compile_options(${_target} PRIVATE ${ZORBIX_WARNINGS})
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES TIMEOUT 300 ENVIRONMENT "${ZORBIX_TEST_ENV}")
    if(ARG_COMMA_LOCALE)
      add_test(NAME ${_target}_comma_locale COMMAND ${_target})
      set_tests_properties(${_target}_comma_locale PROPERTIES TIMEOUT 300
        ENVIRONMENT "${ZORBIX_TEST_ENV};LC_ALL=de_DE.UTF-8;LANG=de_DE.UTF-8")
    endif()
  endforeach()
endfunction()
