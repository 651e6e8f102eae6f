// A printer module's side of its boundary with holquest (printer_module.h), built into each
// module: its printer handed over as a HolventaModulePrinter, whatever the module's code throws
// turned into a status at the boundary, and holquest's signal handling (signals.h) for the
// module's code through the host's functions. The printers themselves stay as they are in
// holquest's tests, which link them with the real signal handling.
#pragma once

#include <functional>
#include <memory>

#include "devices/printer_module.h"
#include "devices/printer_target.h"
#include "devices/readiness.h"

namespace holventa::module_side {

// The host for the module's code from now on: each entry function gives it first.
void UseHost(const HolventaPrinterHost* host);

// Runs `call`: HOLVENTA_PRINTER_OK, or what it threw as a status, with the fault's text in
// `*message` (malloc's) for HOLVENTA_PRINTER_FAULT.
int Guarded(char** message, const std::function<void()>& call) noexcept;

// `make()`'s printer handed over, NULL with `*message` when it could not be made.
HolventaModulePrinter* Export(char** message,
                              const std::function<std::unique_ptr<DevicePrinterSink>()>& make);

// The verdict in the boundary's form.
void Export(const Readiness& readiness, HolventaReadiness* verdict);

}  // namespace holventa::module_side
