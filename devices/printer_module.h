/* The printers with large libraries of their own, the print spooler's (libcups) and the PDF
   printer's (cairo, pango), are run-time modules: holquest loads one only when its printer target
   names it, so that a run on a printer file loads none of those libraries.

   A module is a shared object in one folder, fixed relative to the folder of the program's own
   file (settings::kPrinterModuleDir). Its boundary with holquest is this header, which is C (a
   module of the tests is written in C against it): plain functions, structures of numbers, byte
   strings and function pointers, and status numbers for what failed. No C++ object, exception or
   allocation of the C++ library crosses it, so each side may carry a C++ runtime of its own
   (holquest links it statically, a module uses the system's), and neither depends on how the
   other was built. A module exports, with C names, the interface it was built for and its entry
   functions, and nothing else; holquest exports nothing to it. What a module needs of holquest
   (its signal handling) comes as the functions of a HolventaPrinterHost that each entry function
   is given. A module is never unloaded: its printer's code runs until the program ends.

   Each side has its own C++ adapter, so that the printers on either side stay ordinary C++
   classes: holquest's (module_host.h) loads a module and wraps its printer in a DevicePrinterSink
   that turns a status back into the PrinterFault or the end of the run it stood for; a module's
   (module_side.h) turns its DevicePrinterSink into a HolventaModulePrinter and its faults into
   statuses.

   HOLVENTA_MODULE_INTERFACE_NUMBER numbers the interface: raise it whenever it changes in a way
   that a module built before cannot follow (a function's signature, a member of a structure).
   holquest accepts a module of its own interface number and refuses any other, whatever release
   either is. 1: C++ classes across the boundary; 2: C types only. */
#pragma once

#include <stddef.h>

#define HOLVENTA_MODULE_INTERFACE_NUMBER 2

#ifdef __cplusplus
extern "C" {
#endif

/* What a call into a module, or into holquest's host functions, tells. */
enum HolventaPrinterStatus {
  HOLVENTA_PRINTER_OK = 0,
  /* The printer failed: the call's message says why (PrinterFault's). */
  HOLVENTA_PRINTER_FAULT = 1,
  /* A host function said to stop (an ending signal came, or holquest's own code failed while the
     module waited): the module gave up the call at once and holquest goes on with what stopped
     it. */
  HOLVENTA_PRINTER_STOPPED = 2
};

/* holquest's functions for a module, given to each entry function and valid until the program
   ends. Each status function returns HOLVENTA_PRINTER_OK or HOLVENTA_PRINTER_STOPPED. */
struct HolventaPrinterHost {
  /* Attends the signals that came (a resize or a suspend is done there and then): AttendSignals. */
  int (*attend_signals)(void);
  /* Only whether an ending signal came: EndIfSignalled. */
  int (*end_if_signalled)(void);
  /* A flag that turns nonzero when an ending signal comes: EndSignalCancelFlag. */
  int* (*end_signal_cancel_flag)(void);
  /* A socket that an ending signal shuts down, -1 for none: ShutOnEndSignal. */
  void (*shut_on_end_signal)(int socket_fd);
};

/* A module's printer: `sink`, the module's own, is handed to each of its functions. The calls
   that may fail return a status and, for HOLVENTA_PRINTER_FAULT, set `*message` to the fault's
   text in a buffer of malloc's, which the caller frees. Texts are code page 437 (the printed
   lines, the title) or UTF-8 (messages, where the pages went), each `size` bytes long or ended by
   a NUL where no size is given. */
struct HolventaModulePrinter {
  void* sink;
  int makes_its_output_anew; /* DevicePrinterSink::makesItsOutputAnew */
  int (*begin_document)(void* sink, const char* title, size_t size, char** message);
  int (*write_line)(void* sink, const char* line, size_t size, char** message);
  int (*end_document)(void* sink, char** message);
  void (*abandon_document)(void* sink);
  int (*finish)(void* sink, char** message);
  /* Texts of malloc's (the caller frees them), NULL when the module ran short of memory. */
  char* (*pages_went_to)(void* sink);
  char* (*not_printed)(void* sink);
  /* The printer is done with: the module frees it and `printer` itself. */
  void (*close)(struct HolventaModulePrinter* printer);
};

/* A module's function that makes its printer for the target's value (the spooler's queue, empty
   for its default destination; the PDF file). Opens nothing yet, as OpenPrinterTarget. Returns
   NULL and sets `*message` (malloc's) when it cannot. */
typedef struct HolventaModulePrinter* (*HolventaOpenPrinter)(const char* value,
                                                            const struct HolventaPrinterHost* host,
                                                            char** message);

/* A module's check, before the run, of whether its target can print (printer_readiness.h):
   `state` is Readiness::State's number; `reason` and `hint` are malloc's (NULL for none). */
struct HolventaReadiness {
  int state;
  char* reason;
  char* hint;
};
typedef int (*HolventaCheckPrinter)(const char* value, const struct HolventaPrinterHost* host,
                                    struct HolventaReadiness* verdict, char** message);

/* The entry functions, the only symbols a module exports (the rest of it is hidden). */
#define HOLVENTA_MODULE_ENTRY __attribute__((visibility("default")))
/* The module interface the module was built for (HOLVENTA_MODULE_INTERFACE_NUMBER). */
HOLVENTA_MODULE_ENTRY int holventa_printer_module_interface(void);
HOLVENTA_MODULE_ENTRY struct HolventaModulePrinter* holventa_open_spooler_printer(
    const char* queue, const struct HolventaPrinterHost* host, char** message);
HOLVENTA_MODULE_ENTRY int holventa_check_spooler_printer(const char* queue,
                                                         const struct HolventaPrinterHost* host,
                                                         struct HolventaReadiness* verdict,
                                                         char** message);
HOLVENTA_MODULE_ENTRY struct HolventaModulePrinter* holventa_open_pdf_printer(
    const char* path, const struct HolventaPrinterHost* host, char** message);

#ifdef __cplusplus
}
#endif

/* Defines a module's interface function, returning `number` (a module of this build:
   HOLVENTA_MODULE_INTERFACE_NUMBER). */
#define HOLVENTA_PRINTER_MODULE_INTERFACE(number) \
  HOLVENTA_MODULE_ENTRY int holventa_printer_module_interface(void) { return (number); }
