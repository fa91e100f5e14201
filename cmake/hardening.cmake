# Debian's hardening flags, as dpkg-buildflags gives them with every
# hardening feature on: fortified string functions, the stack protector,
# format checks, read-only relocations and immediate binding. Only those
# are taken: the optimisation and debug flags stay the build type's.
option(VARLO_HARDENING "Build with the Debian hardening flags" ON)
find_program(VARLO_DPKG_BUILDFLAGS dpkg-buildflags)
if(VARLO_HARDENING AND VARLO_DPKG_BUILDFLAGS AND NOT VARLO_FUZZ AND NOT VARLO_SANITIZE)
  set(hardening_compile)
  set(hardening_link)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VARLO_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-D_FORTIFY_SOURCE")
        # Fortifying needs the optimiser; a build without it would only warn.
        list(APPEND hardening_compile "$<$<NOT:$<CONFIG:Debug>>:${flag}>")
      elseif(flag MATCHES "^-fstack-protector|^-fstack-clash-protection|^-fcf-protection|^-Wformat|^-Werror=format-security")
        list(APPEND hardening_compile ${flag})
      elseif(flag MATCHES "^-Wl,-z,")
        list(APPEND hardening_link ${flag})
      endif()
    endforeach()
  endforeach()
  add_compile_options(${hardening_compile})
  add_link_options(${hardening_link})
  message(STATUS "Hardening: ${hardening_compile} ${hardening_link}")
endif()
