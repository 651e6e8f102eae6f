// PDF printer modules that holquest must refuse: one built for another module interface
// (HOLVENTA_OTHER_INTERFACE), and one that needs a library which is not where the loader looks
// (HOLVENTA_NEEDS_LIBRARY), as a module does whose cairo is not installed; and one of another
// interface that says so only when loaded (HOLVENTA_NO_INTERFACE_SECTION too). None makes a sink.
#include <cstdlib>

#include "devices/printer_module.h"

#ifdef HOLVENTA_NEEDS_LIBRARY
int HolventaNeededByTheModule();  // in needed_library.cpp
#endif

#if defined(HOLVENTA_OTHER_INTERFACE) && defined(HOLVENTA_NO_INTERFACE_SECTION)
// Told only when loaded: a module built before the interface section.
HOLVENTA_MODULE_ENTRY int holventa_printer_module_interface() {
  return holventa::kPrinterModuleInterface + 1;
}
#elif defined(HOLVENTA_OTHER_INTERFACE)
HOLVENTA_PRINTER_MODULE_INTERFACE(holventa::kPrinterModuleInterface + 1)
#else
HOLVENTA_PRINTER_MODULE_INTERFACE(holventa::kPrinterModuleInterface)
#endif

HolventaModulePrinter* holventa_open_pdf_printer(const char*, const HolventaPrinterHost*, char**) {
#ifdef HOLVENTA_NEEDS_LIBRARY
  static_cast<void>(HolventaNeededByTheModule());
#endif
  std::abort();
}
