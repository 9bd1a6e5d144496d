# The 32-bit Windows build, cross-compiled inside the native one when
# Debian's mingw-w64 is here: `make windows`, the Windows tests and the
# benchmark all use this one. Flags in the environment (CXXFLAGS, LDFLAGS
# and the like, as dpkg-buildflags exports them) are meant for the native
# compiler and are kept away from the cross compiler.
find_program(MINGW_CXX i686-w64-mingw32-g++)
option(SOLVER_WINDOWS_BUILD
  "Cross-compile the Windows build too, when the cross compiler is here" ON)
if(NOT SOLVER_WINDOWS_BUILD OR NOT MINGW_CXX)
  return()
endif()

include(ExternalProject)
ExternalProject_Add(solver_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/windows
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env
      --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
    ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --config $<CONFIG>
    --target solver floor launch
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
set(SOLVER_EXE ${PROJECT_BINARY_DIR}/windows/solver/solver.exe)
set(FLOOR_EXE ${PROJECT_BINARY_DIR}/windows/bench/floor.exe)
set(LAUNCH_EXE
  ${PROJECT_BINARY_DIR}/windows/tests/windows/launch.exe)

# Wine runs it, in a prefix of this build's own, made once.
find_program(WINE_PROGRAM wine)
find_program(WINEBOOT_PROGRAM wineboot)
find_program(WINESERVER_PROGRAM wineserver)
if(WINE_PROGRAM AND WINEBOOT_PROGRAM AND WINESERVER_PROGRAM)
  set(WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
  add_custom_command(OUTPUT ${WINE_PREFIX}/system.reg
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh ${WINE_PREFIX}
      ${WINEBOOT_PROGRAM} ${WINE_PROGRAM} ${WINESERVER_PROGRAM}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.sh
    COMMENT "Making a Wine prefix for the Windows build"
    VERBATIM)
  add_custom_target(wine_prefix DEPENDS ${WINE_PREFIX}/system.reg)
endif()
