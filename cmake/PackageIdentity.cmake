# Who and what the package names. No address is invented: the maintainer is whoever builds the
# package, named as Debian's own tools name the packager (DEBFULLNAME and DEBEMAIL, else EMAIL,
# else the git identity of this checkout), and the home page and the screenshots below it appear
# only when a packager gives one (-DJOV_HOMEPAGE_URL=https://...).
set(JOV_APP_ID com.orvane.jovtemplatetool) # the AppStream id and the desktop entry's name
set(JOV_HOMEPAGE_URL "" CACHE STRING
    "The program's home page, named in the package and the AppStream metainfo (its screenshots \
live below it); empty for none")

function(jov_git_config key out)
    find_package(Git QUIET)
    set(value "")
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} config ${key}
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(name "$ENV{DEBFULLNAME}")
set(email "$ENV{DEBEMAIL}")
if(email STREQUAL "")
    set(email "$ENV{EMAIL}")
endif()
# DEBEMAIL may hold the whole "Name <address>".
if(email MATCHES "^(.*[^ ]) *<(.+)>$")
    set(name "${CMAKE_MATCH_1}")
    set(email "${CMAKE_MATCH_2}")
endif()
if(email STREQUAL "")
    jov_git_config(user.email email)
endif()
if(name STREQUAL "")
    jov_git_config(user.name name)
endif()
if(name STREQUAL "")
    set(name "The JOV template tool developers")
endif()
if(email STREQUAL "")
    # lintian refuses a maintainer without an address, which is as it should be: the package
    # check says so, and the packager sets DEBEMAIL.
    set(JOV_MAINTAINER "${name}")
else()
    set(JOV_MAINTAINER "${name} <${email}>")
endif()
unset(name)
unset(email)
