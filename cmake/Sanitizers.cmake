# ASan + UBSan for the whole build (libraries and tests alike), so that a fault in
# qmlite or in a test fixture is caught as surely as one in the program.
if(VANTREL_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "VANTREL_SANITIZE is for gcc and clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz targets need coverage instrumentation in every library they link, not only in
# the target itself, or the fuzzer cannot see the code it feeds.
if(VANTREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
