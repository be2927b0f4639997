# The help pages (help/ at the top of the tree) as the Linux program finds
# them: data under its prefix, share/wendrel/help/, beside bin/.  They are
# installed there, and copied to the same place in the build tree
# (build/<preset>/share/ beside build/<preset>/app/), so that Help opens
# them from a build too.  Only what a browser shows is taken: pages,
# style sheets and pictures.
function(wendrel_help_pages program)
  set(help ${PROJECT_SOURCE_DIR}/help)
  set(patterns)
  foreach(ext html css png jpg gif svg)
    list(APPEND patterns ${help}/*.${ext})
  endforeach()
  file(GLOB_RECURSE pages CONFIGURE_DEPENDS RELATIVE ${help} ${patterns})
  if(NOT pages)
    message(STATUS "no help pages in ${help}: Help will find nothing")
    return()
  endif()
  get_filename_component(prefix ${CMAKE_CURRENT_BINARY_DIR} DIRECTORY)  # the program is built in prefix/app/
  set(copies)
  foreach(page IN LISTS pages)
    get_filename_component(folder ${page} DIRECTORY)
    install(FILES ${help}/${page} DESTINATION share/wendrel/help/${folder})
    set(copy ${prefix}/share/wendrel/help/${page})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help}/${page} ${copy}
      DEPENDS ${help}/${page} VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${program}-help ALL DEPENDS ${copies})
  add_dependencies(${program} ${program}-help)
endfunction()
