# `cpack` (and `make package`): a Debian package of what cmake/Install.cmake installs.
# The version is project(VERSION); the dependencies are worked out by dpkg-shlibdeps
# from the libraries the programs link.
set(CPACK_GENERATOR DEB)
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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-freefont-ttf")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# The first line is the synopsis; CPack puts the rest one space in and turns the empty line
# into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "elementary image processing of BMP pictures
greylab opens a 24-bit BMP picture and shows it beside its result. It
turns the result to grey tone, binarises it with a slider or filters it with
one of ten fixed 3x3 masks (smoothing, Prewitt, Sobel, Frei and Chen, two
Laplacians, unsharp), each with a live preview, and saves it as a BMP file.

The command greylab-batch applies the same steps to many files in parallel,
with byte-identical results.")

include(CPack)
