# The libraries the project's parts share, found once. wxWidgets comes as
# interface targets, one per set of components, so that each part takes the
# toolkit's flags and libraries by linking one of them.
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# FFTW 3 ships a pkg-config file (Debian has no CMake package of it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)

function(vantor_add_wx_target name)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

if(VANTOR_BUILD_APP)
  find_package(X11 REQUIRED)
  if(NOT X11_Xtst_FOUND)
    message(FATAL_ERROR "the XTest library is missing (Debian: libxtst-dev, see tools/install-deps.sh)")
  endif()
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  # Windows, dialogs and images.
  vantor_add_wx_target(vantor_wx core base)
  # The application: the OpenGL canvas besides.
  vantor_add_wx_target(vantor_wx_gl gl core base)
endif()
if(VANTOR_BUILD_APP OR VANTOR_BUILD_FUZZERS)
  find_package(CURL REQUIRED)
  # The update check bounds a feed's depth with it before wx builds the tree.
  find_package(EXPAT REQUIRED)
  # The update check: the feed's XML besides.
  vantor_add_wx_target(vantor_wx_xml xml core base)
endif()
