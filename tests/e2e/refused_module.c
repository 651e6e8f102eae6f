/* PDF printer modules that holquest must refuse, written in C against the boundary's header (which
   is C): one built for another module interface (HOLVENTA_OTHER_INTERFACE), and one that needs a
   library which is not where the loader looks (HOLVENTA_NEEDS_LIBRARY), as a module does whose
   cairo is not installed. None makes a printer. */
#include <stdlib.h>

#include "devices/printer_module.h"

#ifdef HOLVENTA_NEEDS_LIBRARY
int holventa_needed_by_the_module(void); /* in needed_library.c */
#endif

#ifdef HOLVENTA_OTHER_INTERFACE
HOLVENTA_PRINTER_MODULE_INTERFACE(HOLVENTA_MODULE_INTERFACE_NUMBER + 1)
#else
HOLVENTA_PRINTER_MODULE_INTERFACE(HOLVENTA_MODULE_INTERFACE_NUMBER)
#endif

struct HolventaModulePrinter* holventa_open_pdf_printer(const char* path,
                                                        const struct HolventaPrinterHost* host,
                                                        char** message) {
  (void)path;
  (void)host;
  (void)message;
#ifdef HOLVENTA_NEEDS_LIBRARY
  (void)holventa_needed_by_the_module();
#endif
  abort();
}
