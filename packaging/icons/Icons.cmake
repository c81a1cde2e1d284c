# The application icon: one drawing, greylab.svg, rendered at build time at the sizes desktops
# look for, so that the PNGs can never drift from it.
#
# Sets, in the including scope:
#   GREYLAB_ICON_SVG    the drawing
#   GREYLAB_ICON_SIZES  the rendered sizes in pixels
#   GREYLAB_ICON_DIR    where the PNGs are written, as greylab-SIZE.png
#   GREYLAB_ICON_PNGS   their paths; empty when rsvg-convert is missing
# and defines greylab_render_icons(), to be called once, in the folder of the target that
# consumes the PNGs (the rules that make them belong to that folder).

set(GREYLAB_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/greylab.svg)
set(GREYLAB_ICON_SIZES 16 22 24 32 48 64 128 256)
set(GREYLAB_ICON_DIR ${PROJECT_BINARY_DIR}/icons)
set(GREYLAB_ICON_PNGS "")

find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  foreach(size IN LISTS GREYLAB_ICON_SIZES)
    list(APPEND GREYLAB_ICON_PNGS ${GREYLAB_ICON_DIR}/greylab-${size}.png)
  endforeach()
endif()

function(greylab_render_icons)
  if(NOT RSVG_CONVERT)
    message(WARNING "rsvg-convert (Debian: librsvg2-bin) is missing: greylab is built without "
                    "its window icon, and only the SVG icon is installed")
    return()
  endif()
  foreach(size IN LISTS GREYLAB_ICON_SIZES)
    set(png ${GREYLAB_ICON_DIR}/greylab-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GREYLAB_ICON_DIR}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${GREYLAB_ICON_SVG}
      DEPENDS ${GREYLAB_ICON_SVG}
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
  endforeach()
endfunction()
