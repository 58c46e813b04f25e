// Stand-in of the performance-monitoring SDK's native library "libfennicbrannoc": its eleven
// entries, each appending its arguments to the shared native call log (NativeStandIns::Calls).
#pragma once

#include <cstdint>

extern "C" {
void qapmNativePostFrame(std::int32_t frametime);
void qapmNativePostCoordinate(float x, float y, float z, float pitch, float yaw, float roll);
void qapmNativePostV1F(const char* category, const char* key, float a);
void qapmNativePostV2F(const char* category, const char* key, float a, float b);
void qapmNativePostV3F(const char* category, const char* key, float a, float b, float c);
void qapmNativePostV1I(const char* category, const char* key, std::int32_t a);
void qapmNativePostV2I(const char* category, const char* key, std::int32_t a, std::int32_t b);
void qapmNativePostV3I(const char* category, const char* key, std::int32_t a, std::int32_t b, std::int32_t c);
void qapmNativePostV1S(const char* category, const char* key, const char* value);
void qapmNativeBeginTupleWrap(const char* key);
void qapmNativeEndTupleWrap();
}
