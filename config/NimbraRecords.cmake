# Publisher service settings (game ids, keys and service hosts per environment) are settings of the
# build: they come from a JSON file given at configure time, never from the sources. The default
# file holds placeholders; a release build points KIV_NIMBRA_RECORDS at its own file.
#
# kiv_nimbra_records(<target>) checks the file and generates the header "NimbraSettings.h" for the
# target's sources.

set(KIV_NIMBRA_RECORDS "${PROJECT_SOURCE_DIR}/config/nimbra-records.json" CACHE FILEPATH
    "JSON file with the publisher's game ids, keys and hosts per environment")
include(${CMAKE_CURRENT_LIST_DIR}/SettingsJson.cmake)

function(kiv_nimbra_records target)
  if(NOT EXISTS "${KIV_NIMBRA_RECORDS}")
    message(FATAL_ERROR "KIV_NIMBRA_RECORDS: no file at ${KIV_NIMBRA_RECORDS}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KIV_NIMBRA_RECORDS}")
  file(READ "${KIV_NIMBRA_RECORDS}" json)
  foreach(env IN ITEMS test live)
    kiv_settings_value("${KIV_NIMBRA_RECORDS}" "${json}" id ${env} gameId)
    if(NOT id MATCHES "^-?[0-9]+$")
      message(FATAL_ERROR "${KIV_NIMBRA_RECORDS}: ${env}.gameId must be an integer")
    endif()
    kiv_settings_value("${KIV_NIMBRA_RECORDS}" "${json}" key ${env} gameKey)
    string(LENGTH "${key}" keyLength)
    if(NOT keyLength EQUAL 32 OR NOT key MATCHES "^[0-9a-f]+$")
      message(FATAL_ERROR "${KIV_NIMBRA_RECORDS}: ${env}.gameKey must be 32 lower-case hexadecimal digits")
    endif()
    kiv_settings_host("${KIV_NIMBRA_RECORDS}" "${json}" update ${env} updateHost)
    kiv_settings_host("${KIV_NIMBRA_RECORDS}" "${json}" dir ${env} dirHost)
    set(NIMBRA_${env}_ID "${id}")
    set(NIMBRA_${env}_KEY "${key}")
    set(NIMBRA_${env}_UPDATE "${update}")
    set(NIMBRA_${env}_DIR "${dir}")
  endforeach()
  kiv_settings_host("${KIV_NIMBRA_RECORDS}" "${json}" NIMBRA_pre_UPDATE livePre updateHost)
  kiv_settings_host("${KIV_NIMBRA_RECORDS}" "${json}" NIMBRA_pre_DIR livePre dirHost)

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  file(CONFIGURE OUTPUT "${dir}/NimbraSettings.h" @ONLY CONTENT [=[
// Generated at configure time from the build's publisher settings file; not part of the sources.
#pragma once

#include <cstdint>

namespace Framework::nimbra_settings {

struct Environment {
    std::int64_t gameId;
    const char* gameKey;
    const char* updateHost;
    const char* dirHost;
};

inline constexpr Environment kTest{INT64_C(@NIMBRA_test_ID@), "@NIMBRA_test_KEY@", "@NIMBRA_test_UPDATE@", "@NIMBRA_test_DIR@"};
inline constexpr Environment kLive{INT64_C(@NIMBRA_live_ID@), "@NIMBRA_live_KEY@", "@NIMBRA_live_UPDATE@", "@NIMBRA_live_DIR@"};
inline constexpr Environment kLivePre{INT64_C(@NIMBRA_live_ID@), "@NIMBRA_live_KEY@", "@NIMBRA_pre_UPDATE@", "@NIMBRA_pre_DIR@"};

}  // namespace Framework::nimbra_settings
]=])
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
