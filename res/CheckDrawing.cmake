# Script mode: runs the drawing program DRAW into the folder OUT and checks
# that every picture it writes is byte for byte the one committed in SRC.
#   cmake -DDRAW=<program> -DSRC=<res folder> -DOUT=<scratch folder> -P CheckDrawing.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${DRAW}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the drawing program failed (${rc})")
endif()
foreach(name skin.bmp trayicon.bmp trayicon.ico wendrel.ico wendrel.png)
  if(NOT EXISTS "${OUT}/${name}")
    message(FATAL_ERROR "the drawing program wrote no ${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${SRC}/${name}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name} differs from the drawing: redraw res/ and commit the pictures")
  endif()
endforeach()
