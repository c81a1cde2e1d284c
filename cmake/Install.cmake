# What `cmake --install` puts where: the two programs, the menu entry, the AppStream file,
# the icons, the manual pages, the bash completion and the documents. The sources live in
# packaging/; everything derived from them (PNG icons, roff manual pages, the changelog) is
# made at build time so that it always matches its source and the project's version.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/packaging/icons/Icons.cmake)

# Two components, each a Debian package (cmake/Packaging.cmake): everything below belongs to
# the programs' ("greylab") unless it says otherwise; the Python module is "python".
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME greylab)

option(GREYLAB_PACKAGE "Fail the configuration when a tool the complete installation needs is missing" OFF)

# The date of the release named by project(VERSION); change both together.
set(GREYLAB_RELEASE_DATE 2026-12-17)
# A placeholder address until the project has a public home.
set(GREYLAB_HOMEPAGE https://github.com/greylab/greylab)
set(GREYLAB_SCREENSHOTS ${GREYLAB_HOMEPAGE}/raw/main/docs/screenshots)
set(GREYLAB_MAINTAINER "The greylab developers <greylab@example.org>")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

# Generated documents carry the release date, not the day of the build, so that a build
# from the same sources gives the same files.
execute_process(COMMAND date -u -d "${GREYLAB_RELEASE_DATE}" +%s
  OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "${GREYLAB_RELEASE_DATE}" -R
  OUTPUT_VARIABLE GREYLAB_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

function(greylab_require_tool variable program debian_package what)
  find_program(${variable} ${program})
  if(NOT ${variable})
    if(GREYLAB_PACKAGE)
      message(FATAL_ERROR "${program} (Debian: ${debian_package}) is needed for ${what}")
    endif()
    message(STATUS "${program} (Debian: ${debian_package}) is missing: ${what} are not installed")
  endif()
endfunction()

greylab_require_tool(SCDOC scdoc scdoc "the manual pages")
greylab_require_tool(GZIP gzip gzip "the manual pages and the changelog")
greylab_require_tool(RSVG_CONVERT rsvg-convert librsvg2-bin "the PNG icons")

# --- programs ----------------------------------------------------------------------------

install(TARGETS greylab-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(pages greylab-batch)
if(TARGET greylab)
  install(TARGETS greylab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND pages greylab)
endif()

# --- manual pages and changelog, compressed as Debian wants them ---------------------------

set(documents "")
if(SCDOC AND GZIP)
  foreach(page IN LISTS pages)
    configure_file(${packaging}/man/${page}.1.scd.in ${generated}/man/${page}.1.scd @ONLY)
    set(roff ${generated}/man/${page}.1)
    add_custom_command(OUTPUT ${roff}.gz
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
              sh -c "'${SCDOC}' < '${roff}.scd' > '${roff}'"
      COMMAND ${GZIP} -9nf ${roff}
      DEPENDS ${generated}/man/${page}.1.scd
      COMMENT "Writing the manual page ${page}(1)"
      VERBATIM)
    install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND documents ${roff}.gz)
  endforeach()
endif()
if(GZIP)
  configure_file(${packaging}/debian/changelog.in ${generated}/changelog @ONLY)
  add_custom_command(OUTPUT ${generated}/changelog.gz
    COMMAND ${GZIP} -9nkf ${generated}/changelog
    DEPENDS ${generated}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  list(APPEND documents ${generated}/changelog.gz)
endif()
add_custom_target(greylab_documents ALL DEPENDS ${documents})

# --- shell completion and documents ------------------------------------------------------

install(FILES ${packaging}/completion/greylab-batch
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${packaging}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- desktop integration of the windowed program -----------------------------------------

if(TARGET greylab)
  install(FILES ${packaging}/${GREYLAB_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${packaging}/${GREYLAB_APP_ID}.metainfo.xml.in
    ${generated}/${GREYLAB_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${generated}/${GREYLAB_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${GREYLAB_ICON_SVG} DESTINATION ${hicolor}/scalable/apps
    RENAME ${GREYLAB_APP_ID}.svg)
  # The PNGs are made for the window icon (app/CMakeLists.txt), so building greylab makes them.
  if(GREYLAB_ICON_PNGS)
    foreach(size IN LISTS GREYLAB_ICON_SIZES)
      install(FILES ${GREYLAB_ICON_DIR}/greylab-${size}.png
        DESTINATION ${hicolor}/${size}x${size}/apps RENAME ${GREYLAB_APP_ID}.png)
    endforeach()
  endif()
endif()

# --- the Python module (python3-greylab) ------------------------------------------------

if(TARGET greylab_python)
  # Where Debian's /usr/bin/python3 finds the modules of Debian packages.
  set(GREYLAB_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python module goes, below the installation prefix")
  install(TARGETS greylab_python LIBRARY DESTINATION ${GREYLAB_PYTHON_INSTALL_DIR}
    COMPONENT python)
  # The pure-Python submodules (greylab.dask) in the folder the module names as its __path__.
  list(TRANSFORM GREYLAB_PYTHON_SUBMODULES PREPEND ${PROJECT_SOURCE_DIR}/python/greylab/
    OUTPUT_VARIABLE submodule_files)
  install(FILES ${submodule_files} DESTINATION ${GREYLAB_PYTHON_INSTALL_DIR}/greylab
    COMPONENT python)
  # The stub as a stub-only package: type checkers take no stub from beside a single-file
  # extension module in site-packages, but they take greylab-stubs for greylab.
  install(FILES ${PROJECT_SOURCE_DIR}/python/greylab.pyi
    DESTINATION ${GREYLAB_PYTHON_INSTALL_DIR}/greylab-stubs RENAME __init__.pyi COMPONENT python)
  # Every package has its own copyright file and changelog.
  set(python_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-greylab)
  install(FILES ${packaging}/debian/copyright DESTINATION ${python_docdir} COMPONENT python)
  if(GZIP)
    install(FILES ${generated}/changelog.gz DESTINATION ${python_docdir} COMPONENT python)
  endif()
endif()
