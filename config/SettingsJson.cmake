# Reading checked values out of a build-settings JSON file, shared by the settings modules.
#
# kiv_settings_value(<file> <json> <out> <keys>...): the value at the keys, or a configure error
# naming the file and the missing path. kiv_settings_host(...): the same, refusing anything but a
# bare host name or address.

function(kiv_settings_value file json out)
  string(JSON value ERROR_VARIABLE err GET "${json}" ${ARGN})
  if(err)
    string(REPLACE ";" "." where "${ARGN}")
    message(FATAL_ERROR "${file}: missing ${where} (${err})")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(kiv_settings_host file json out)
  kiv_settings_value("${file}" "${json}" value ${ARGN})
  if(NOT value MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    string(REPLACE ";" "." where "${ARGN}")
    message(FATAL_ERROR "${file}: ${where} must be a bare host name or address")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
