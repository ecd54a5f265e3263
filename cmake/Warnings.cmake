# Our own code builds warning-free; third-party code keeps its own flags.
# scripts/build.sh (and so CI) turns warnings into errors, for our own targets
# only: every target that calls parlix_warnings().
option(PARLIX_WARNINGS_AS_ERRORS "Treat warnings in Parlix's own code as errors" OFF)

function(parlix_warnings target)
  if(MSVC)
    set(flags /W4)
    if(PARLIX_WARNINGS_AS_ERRORS)
      list(APPEND flags /WX)
    endif()
  else()
    set(flags -Wall -Wextra)
    if(PARLIX_WARNINGS_AS_ERRORS)
      list(APPEND flags -Werror)
    endif()
  endif()
  # Not for the resource compiler.
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${flags}>")
endfunction()
