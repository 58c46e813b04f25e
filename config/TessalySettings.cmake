# The activity module's deployment values (broker and report endpoints per environment, the cipher
# key, the two salts and the fixed private addresses of its packets) are settings of the build: they
# come from a JSON file given at configure time. The values are checked here and written into the
# generated header "TessalyDeployment.h"; the module never logs them or hands them to scripts.
#
# kiv_tessaly_settings(<target>) generates the header for the target's sources.

set(KIV_TESSALY_SETTINGS "${PROJECT_SOURCE_DIR}/config/tessaly-settings.json" CACHE FILEPATH
    "JSON file with the activity module's endpoints, key and salts")
include(${CMAKE_CURRENT_LIST_DIR}/SettingsJson.cmake)

function(kiv_tessaly_text json out length)
  kiv_settings_value("${KIV_TESSALY_SETTINGS}" "${json}" value ${ARGN})
  string(LENGTH "${value}" n)
  if(NOT n EQUAL ${length} OR NOT value MATCHES "^[!-~]+$")
    string(REPLACE ";" "." where "${ARGN}")
    message(FATAL_ERROR "${KIV_TESSALY_SETTINGS}: ${where} must be ${length} printable ASCII characters")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(kiv_tessaly_port json out)
  kiv_settings_value("${KIV_TESSALY_SETTINGS}" "${json}" value ${ARGN})
  if(NOT value MATCHES "^[0-9]+$" OR value GREATER 65535)
    string(REPLACE ";" "." where "${ARGN}")
    message(FATAL_ERROR "${KIV_TESSALY_SETTINGS}: ${where} must be a port number")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(kiv_tessaly_settings target)
  if(NOT EXISTS "${KIV_TESSALY_SETTINGS}")
    message(FATAL_ERROR "KIV_TESSALY_SETTINGS: no file at ${KIV_TESSALY_SETTINGS}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KIV_TESSALY_SETTINGS}")
  file(READ "${KIV_TESSALY_SETTINGS}" json)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_PROD_BROKER product brokerHost)
  kiv_tessaly_port("${json}" T_PROD_BROKER_PORT product brokerPort)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_PROD_ALT1 product brokerAlternateIp1)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_PROD_ALT2 product brokerAlternateIp2)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_PROD_OBEL product obelHost)
  kiv_tessaly_port("${json}" T_PROD_OBEL_PORT product obelPort)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_TEST_BROKER test brokerHost)
  kiv_tessaly_port("${json}" T_TEST_BROKER_PORT test brokerPort)
  kiv_tessaly_port("${json}" T_TEST_OBEL_PORT test obelPort)
  kiv_tessaly_text("${json}" T_TEA_KEY 16 teaKey)
  kiv_tessaly_text("${json}" T_SIGN_SALT 11 signSalt)
  kiv_tessaly_text("${json}" T_FILE_SALT 15 fileSalt)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_FROM_IP fromIp)
  kiv_settings_host("${KIV_TESSALY_SETTINGS}" "${json}" T_USER_IP userIp)
  foreach(v T_TEA_KEY T_SIGN_SALT T_FILE_SALT)
    if(${v} MATCHES "[\"\\\\]")
      message(FATAL_ERROR "${KIV_TESSALY_SETTINGS}: keys and salts may not hold quotes or backslashes")
    endif()
  endforeach()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/generated")
  file(CONFIGURE OUTPUT "${dir}/TessalyDeployment.h" @ONLY CONTENT [=[
// Generated at configure time from the build's activity-module settings file; not part of the sources.
#pragma once

namespace com::quorrel::tessaly::deployment {

struct Endpoints {
    const char* brokerHost;
    int brokerPort;
    const char* brokerAlternateIp1;
    const char* brokerAlternateIp2;
    const char* obelHost;
    int obelPort;
};

inline constexpr Endpoints kProduct{"@T_PROD_BROKER@", @T_PROD_BROKER_PORT@, "@T_PROD_ALT1@", "@T_PROD_ALT2@",
                                    "@T_PROD_OBEL@", @T_PROD_OBEL_PORT@};
// The test report service runs on the test broker's host.
inline constexpr Endpoints kTest{"@T_TEST_BROKER@", @T_TEST_BROKER_PORT@, "", "", "@T_TEST_BROKER@",
                                 @T_TEST_OBEL_PORT@};
inline constexpr const char* kTeaKey = "@T_TEA_KEY@";
inline constexpr const char* kSignSalt = "@T_SIGN_SALT@";
inline constexpr const char* kFileSalt = "@T_FILE_SALT@";
inline constexpr const char* kFromIp = "@T_FROM_IP@";
inline constexpr const char* kUserIp = "@T_USER_IP@";

}  // namespace com::quorrel::tessaly::deployment
]=])
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
