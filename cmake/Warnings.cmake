# The house warning set for the project's own targets (not for generated or third-party
# code). GREYLAB_WERROR turns every warning into an error; the CI presets set it.
option(GREYLAB_WERROR "Treat warnings as errors" OFF)

set(GREYLAB_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)

function(greylab_warnings target)
  target_compile_options(${target} PRIVATE ${GREYLAB_WARNINGS})
  if(GREYLAB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
