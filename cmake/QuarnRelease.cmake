# quarn_shipped_dll(TARGET FILE_NAME DESCRIPTION): a DLL users get. It carries a version
# resource made from the project's version, its symbols are stripped at link time, and the
# linker writes no time stamp into it, so that a build of the same source has the same bytes.
function(quarn_shipped_dll target file description)
  set(QUARN_RC_FILE ${file})
  set(QUARN_RC_NAME ${target})
  set(QUARN_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_options(${target} PRIVATE -s -Wl,--no-insert-timestamp)
endfunction()
