# `cpack` (and `make package`): Debian packages of what cmake/Install.cmake installs, one a
# component: greylab (the programs) and, in builds with the Python module, python3-greylab.
# The version is project(VERSION); the dependencies on libraries are worked out by
# dpkg-shlibdeps from the libraries each package's binaries link.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL greylab)
set(CPACK_DEBIAN_GREYLAB_PACKAGE_NAME greylab)
set(CPACK_PACKAGE_NAME greylab)
set(CPACK_PACKAGE_VENDOR "The greylab developers")
set(CPACK_PACKAGE_CONTACT "${GREYLAB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders 0755 whatever the umask of the machine that builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GREYLAB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GREYLAB_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws no text without a font, and none of the libraries it links pulls one in.
set(CPACK_DEBIAN_GREYLAB_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-freefont-ttf")
set(CPACK_DEBIAN_GREYLAB_PACKAGE_SUGGESTS "bash-completion")
# The first line is the synopsis; CPack puts the rest one space in and turns the empty line
# into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "elementary image processing of BMP pictures
greylab opens a 24-bit BMP picture and shows it beside its result. It
turns the result to grey tone, binarises it with a slider or filters it with
one of ten fixed 3x3 masks (smoothing, Prewitt, Sobel, Frei and Chen, two
Laplacians, unsharp), each with a live preview, and saves it as a BMP file.

The command greylab-batch applies the same steps to many files in parallel,
with byte-identical results.")

if(TARGET greylab_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-greylab)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SOURCE greylab)
  # greylab (= this version), through the component's dependency.
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_COMPONENT_PYTHON_DEPENDS greylab)
  # What dh_python3 and dh_numpy3 would say for an extension module: the one Python
  # version it is built for, and numpy with the binary interface whose table pybind11 calls
  # through (numpy's C API version, low byte).
  execute_process(COMMAND ${Python3_EXECUTABLE} -c
      "import numpy.core.multiarray as m; print(m._get_ndarray_c_version() & 0xff)"
    OUTPUT_VARIABLE numpy_abi OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE numpy_missing)
  set(python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
  math(EXPR python_next "${Python3_VERSION_MINOR} + 1")
  set(python_depends "python3 (>= ${python_version}~), python3 (<< ${Python3_VERSION_MAJOR}.${python_next}), python3-numpy")
  if(numpy_missing)
    if(GREYLAB_PACKAGE)
      message(FATAL_ERROR "numpy (Debian: python3-numpy) is needed for python3-greylab's dependencies")
    endif()
  else()
    string(APPEND python_depends ", python3-numpy-abi${numpy_abi}")
  endif()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}")
  # greylab.dask imports them when it is used.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "greylab's image processing steps on numpy arrays
The Python 3 module greylab gives the grey tone, the thresholding and the
ten 3x3 filtering masks of greylab on numpy arrays, and reads, writes and
processes picture files as greylab-batch does, with byte-identical results.

Students can check their own image processing code against it, and
programs can use greylab's steps as a component.")
endif()

include(CPack)
