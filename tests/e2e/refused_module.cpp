// PDF printer modules that holquest must refuse: one built for another version
// (HOLVENTA_OTHER_VERSION), and one that needs a library which is not where the loader looks
// (HOLVENTA_NEEDS_LIBRARY), as a module does whose cairo is not installed. Neither makes a sink.
#include <cstdlib>

#include "build_settings.h"
#include "devices/printer_module.h"

#ifdef HOLVENTA_NEEDS_LIBRARY
int HolventaNeededByTheModule();  // in needed_library.cpp
#endif

const char* holventa_printer_module_version() {
#ifdef HOLVENTA_OTHER_VERSION
  return "0.0.1";
#else
  return holventa::settings::kVersion;
#endif
}

holventa::DevicePrinterSink* holventa_open_pdf_printer(const char*) {
#ifdef HOLVENTA_NEEDS_LIBRARY
  static_cast<void>(HolventaNeededByTheModule());
#endif
  std::abort();
}
