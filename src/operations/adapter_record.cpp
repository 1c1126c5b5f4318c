/*
 * Copies the adapter's identity and latency timer into the job record.
 */
#include "operations/adapter_record.h"

namespace vortaboot::operations {

void RecordAdapter(JobRecord& record, const platform::PortAdapter& adapter) {
  // An empty vendor ID leaves the ID empty rather than a lone colon.
  record.adapterUsbId = adapter.vendorId.empty() ? "" : adapter.vendorId + ":" + adapter.productId;
  record.adapterSerial = adapter.serialNumber;
  record.adapterUsbPath = adapter.usbLocation;
  record.adapterLatencyMs = adapter.latencyTimerMs;
}

}  // namespace vortaboot::operations
