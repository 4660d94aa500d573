# The runtime side of the Windows builds of libcurl and SQLite (VANTREL_WINDOWS_DEPS, made by
# scripts/cross-windows-deps; the toolchain file lets find_package find them): their DLLs go
# beside each program, so it runs under wine or on Windows from any folder without PATH set.
#   vantrel_copy_windows_dlls(<target>)
function(vantrel_copy_windows_dlls target)
  if(NOT VANTREL_WINDOWS_DEPS)
    message(FATAL_ERROR "vantrel_copy_windows_dlls(${target}): VANTREL_WINDOWS_DEPS is not set")
  endif()
  file(GLOB dlls "${VANTREL_WINDOWS_DEPS}/bin/*.dll")
  if(NOT dlls)
    message(FATAL_ERROR "no DLLs in ${VANTREL_WINDOWS_DEPS}/bin (run scripts/cross-windows-deps)")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
