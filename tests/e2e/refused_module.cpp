// PDF printer modules that holquest must refuse: one built for another module interface
// (HOLVENTA_OTHER_INTERFACE), and one that needs a library which is not where the loader looks
// (HOLVENTA_NEEDS_LIBRARY), as a module does whose cairo is not installed. Neither makes a sink.
#include <cstdlib>

#include "devices/printer_module.h"

#ifdef HOLVENTA_NEEDS_LIBRARY
int HolventaNeededByTheModule();  // in needed_library.cpp
#endif

#ifdef HOLVENTA_OTHER_INTERFACE
HOLVENTA_PRINTER_MODULE_INTERFACE(holventa::kPrinterModuleInterface + 1)
#else
HOLVENTA_PRINTER_MODULE_INTERFACE(holventa::kPrinterModuleInterface)
#endif

holventa::DevicePrinterSink* holventa_open_pdf_printer(const char*) {
#ifdef HOLVENTA_NEEDS_LIBRARY
  static_cast<void>(HolventaNeededByTheModule());
#endif
  std::abort();
}
