# The Debian package (`make package`, or cpack in a build folder): both programs with everything
# resources/ installs. Its library dependencies come from the binaries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${JOV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The JOV template tool developers")
set(CPACK_PACKAGE_CONTACT "${JOV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "caller ID templates for Pocket PC and SmartPhone")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(JOV_HOMEPAGE_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${JOV_HOMEPAGE_URL})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FFmpeg's libraries are loaded only when a video clip is imported, so dpkg-shlibdeps does not see
# them: Debian names each package after its soname's major version (libavcodec59).
set(jov_av_packages)
foreach(lib libavformat libavcodec libavutil libswscale)
    string(REGEX MATCH "^[0-9]+" major "${JOV_AV_${lib}_VERSION}")
    list(APPEND jov_av_packages "${lib}${major}")
endforeach()
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${jov_av_packages}")
# CPack puts the summary first and indents these lines itself, an empty line becoming " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A caller ID template is a GIF picture, still or animated, of a Pocket PC
(218 x 172) or SmartPhone (176 x 180) screen, with a transparent window where
the phone shows the caller's photo.

templatetool is the window: load a GIF or import any picture, place the
transparent window, preview it and save a .jov template file. jovtool does
the same from the command line and checks and describes template files.")
# Directories made by the package keep the usual modes whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
