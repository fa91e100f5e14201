# cpack -G DEB: a Debian package whose dependencies are the Debian runtime
# packages of the libraries the programs link (found by dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME varlo-player)
set(CPACK_PACKAGE_VENDOR "VarloPlayer developers")
set(CPACK_PACKAGE_CONTACT "${VARLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MP3 player that scrolls lyrics like film credits")
# The synopsis comes from the summary; CPack indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"VarloPlayer plays a track list of MP3 files in a single window. It shows
the ID3v2 tag properties you pick (English or Hebrew names, right to left
when a value holds Hebrew), scrolls the details and lyrics upward like film
credits, and shows a slideshow of the pictures beside the track and of the
band's pictures from Wikipedia. It carries its own ID3v2.2/2.3/2.4 tag
library and the varlo-tag command-line tool.

From its second start on, the option DeleteImagesFrames is ticked: every
track played then loses its attached pictures and its ID3v1 tag. Untick it
in the tool set's grid to keep files as they are.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VARLO_HOMEPAGE}")
# Without a sound card the player still runs; fonts for Hebrew text.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
