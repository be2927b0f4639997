# What both mingw-w64 toolchains share; each sets CMAKE_SYSTEM_PROCESSOR and
# WENDREL_MINGW_TRIPLE, then includes this file.
set(CMAKE_SYSTEM_NAME Windows)

# The win32-thread flavour: the program has no threads of its own, and the
# posix flavour would link its thread library (26 KB) into the executable
# for nothing.
if(NOT DEFINED WENDREL_MINGW_FLAVOUR)
  set(WENDREL_MINGW_FLAVOUR win32)
endif()
set(CMAKE_C_COMPILER   ${WENDREL_MINGW_TRIPLE}-gcc-${WENDREL_MINGW_FLAVOUR})
set(CMAKE_CXX_COMPILER ${WENDREL_MINGW_TRIPLE}-g++-${WENDREL_MINGW_FLAVOUR})
set(CMAKE_RC_COMPILER  ${WENDREL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WENDREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A GUI program (no console window) whose entry stays main(), linked so that
# it needs no runtime DLL beside the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -mwindows")
# Release builds carry no symbols: the runtime's debug sections would
# otherwise more than double the file.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
