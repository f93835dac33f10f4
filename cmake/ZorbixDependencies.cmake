# Every third-party dependency is found here once; libraries link the imported targets.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Network SerialPort PrintSupport Qml Quick QuickWidgets QuickControls2
  Concurrent Test QuickTest LinguistTools)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system date_time)
find_package(OpenMP REQUIRED)
find_package(PkgConfig REQUIRED)

# The polyclipping .pc file carries no version, so no version constraint here.
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)

# potrace ships neither a CMake config nor a .pc file.
find_path(POTRACE_INCLUDE_DIR potracelib.h REQUIRED)
find_library(POTRACE_LIBRARY potrace REQUIRED)
if(NOT TARGET Potrace::Potrace)
  add_library(Potrace::Potrace UNKNOWN IMPORTED)
  set_target_properties(Potrace::Potrace PROPERTIES
    IMPORTED_LOCATION "${POTRACE_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${POTRACE_INCLUDE_DIR}")
endif()

# OpenCV: the full package has a config file; the three module packages alone do not.
find_package(OpenCV 4 QUIET COMPONENTS core imgproc imgcodecs)
if(OpenCV_FOUND)
  set(ZORBIX_OPENCV_LIBS opencv_core opencv_imgproc opencv_imgcodecs)
else()
  find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  set(ZORBIX_OPENCV_LIBS)
  foreach(m core imgproc imgcodecs)
    find_library(OPENCV_${m}_LIB opencv_${m} REQUIRED)
    if(NOT TARGET zorbix_opencv_${m})
      add_library(zorbix_opencv_${m} UNKNOWN IMPORTED)
      set_target_properties(zorbix_opencv_${m} PROPERTIES IMPORTED_LOCATION "${OPENCV_${m}_LIB}"
        INTERFACE_INCLUDE_DIRECTORIES "${OPENCV_INCLUDE_DIR}")
    endif()
    list(APPEND ZORBIX_OPENCV_LIBS zorbix_opencv_${m})
  endforeach()
endif()

find_package(Qt5Keychain REQUIRED)
