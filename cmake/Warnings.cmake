# Warning flags as an INTERFACE target: every project target links vantrel_warnings.
add_library(vantrel_warnings INTERFACE)
if(MSVC)
  target_compile_options(vantrel_warnings INTERFACE /W4 $<$<BOOL:${VANTREL_WERROR}>:/WX>)
else()
  target_compile_options(vantrel_warnings INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${VANTREL_WERROR}>:-Werror>)
endif()
