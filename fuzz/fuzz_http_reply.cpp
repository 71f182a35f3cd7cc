// Answers of a movie's web host, as the Flash module reads them: any bytes give a reply or a
// reason, never a read past them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/plat_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat_http_reply r;
  plat_http_parse(std::string(reinterpret_cast<const char*>(data), size), &r);
  return 0;
}
