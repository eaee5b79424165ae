#pragma once
// Copying an evaluated frame into the caller's buffers of the C interface (zelvar_frame_buffers).
#include "runner/rig_report.h"
#include "zelvar/zelvar.h"

namespace zelvar_capi {

// Copies every vertebra of `report` into each buffer of `buffers` that is not null, in chain
// order; the buffers hold at least report.vertebrae.size() vertebrae.
void CopyFrame(const runner::FrameReport& report, const zelvar_frame_buffers& buffers);

}  // namespace zelvar_capi
