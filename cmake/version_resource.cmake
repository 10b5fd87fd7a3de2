# The Windows version resource: what Explorer shows under a file's Properties, Details (file and
# product version, description, product name). Each Windows target calls
#   zamu_version_resource(TARGET "Description")
# and gets a resource script made from version_resource.rc.in, compiled by windres through
# CMake's RC language. Elsewhere the call does nothing.
if(WIN32)
  enable_language(RC)
endif()

set(zamu_version_resource_template ${CMAKE_CURRENT_LIST_DIR}/version_resource.rc.in)

function(zamu_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  # The numeric versions have four parts: major, minor, patch and 0.
  set(ZAMU_RC_VERSION_NUMBERS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(ZAMU_RC_VERSION "${PROJECT_VERSION}")
  set(ZAMU_RC_DESCRIPTION "${description}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(ZAMU_RC_FILE_TYPE "VFT_DLL")
  else()
    set(ZAMU_RC_FILE_TYPE "VFT_APP")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix AND type STREQUAL "SHARED_LIBRARY")
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  elseif(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(ZAMU_RC_FILE_NAME "${name}${suffix}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${zamu_version_resource_template} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
