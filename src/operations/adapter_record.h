#pragma once
// The adapter behind a job's port, as its record keeps it.

#include "operations/job_record.h"
#include "platform/port_adapter.h"

namespace vortaboot::operations {

void RecordAdapter(JobRecord& record, const platform::PortAdapter& adapter);

}  // namespace vortaboot::operations
